#include "SimpleParticle.h"

#include "ofGraphics.h"
#include "ofMath.h"

namespace {
constexpr float kMinDamping = 0.86f, kMaxDamping = 0.98f;  // factor on velocity per sub-step
constexpr float kMinRadius = 2, kMaxRadius = 4;            // pixels
constexpr double kDrift = 0.1;                             // largest sideways push per update, pixels per sub-step
constexpr double kVerticalShare = 0.2;                     // the vertical push's share of kDrift
constexpr int kAlpha = 40;                                 // opacity, 0..255: faint
}  // namespace

SimpleParticle::SimpleParticle() {
    // Separate statements: the order of the draws is fixed.
    pos.x = ofRandomWidth();
    pos.y = ofRandomHeight();
    damping = ofRandom(kMinDamping, kMaxDamping);
    radius = ofRandom(kMinRadius, kMaxRadius);
}

void SimpleParticle::update() {
    float r1 = ofRandomf();
    float r2 = ofRandomf();
    // Mostly sideways. The two factors are applied one after the other, not as one product,
    // to keep the rounding the motes have always had.
    vel.x += r1 * kDrift;
    vel.y += r2 * kVerticalShare * kDrift;
}

void SimpleParticle::draw() {
    ofSetColor(255, 255, 255, kAlpha);
    ofFill();
    ofCircle(pos.x, pos.y, radius);
}
