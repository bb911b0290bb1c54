#include "Flake.h"

#include "ofGraphics.h"
#include "ofImage.h"
#include "ofMath.h"

#include <cmath>

namespace {
constexpr float kFullEnergy = 100;      // a new flake's energy
constexpr float kEnergyPerHit = 25;     // spent per hit: the fourth hit empties it
constexpr float kStartAlpha = 230;      // opacity of a new flake, 0..255
constexpr float kAlphaLostPerHit = 10;  // target opacity lost per hit but the last
constexpr float kMaxSpin = 2;           // degrees per update, either way
constexpr float kFullTurn = 360;        // degrees
constexpr double kFlutter = 0.1;        // largest sideways push per update, pixels per sub-step
constexpr double kEaseShare = 0.05;     // share of the opacity gap closed per update
constexpr float kSnapWithin = 1;        // opacity steps

float newSpin() { return ofRandomf() * kMaxSpin; }
}  // namespace

Flake::Flake(ofImage* picture) : image(picture) {
    energy = kFullEnergy;
    rotation = ofRandom(0, kFullTurn);
    spin = newSpin();
    targetAlpha = kStartAlpha;
    alpha = kStartAlpha;
}

void Flake::update() {
    vel.x += ofRandomf() * kFlutter;
    rotation += spin;

    // Ease toward the target, and snap once within one step of opacity so the easing ends.
    float eased = alpha + (targetAlpha - alpha) * kEaseShare;
    alpha = std::fabs(eased - targetAlpha) < kSnapWithin ? targetAlpha : eased;
    // Set directly, not through kill(): a faded flake just stops, whatever kill() is made to do.
    if (alpha <= 0) alive = false;
}

void Flake::draw() {
    ofPushMatrix();
    ofTranslate(pos.x, pos.y, 0);
    ofRotate(rotation, 0, 0, 1);
    ofSetColor(255, 255, 255, static_cast<int>(alpha));
    image->draw(-radius, -radius, radius * 2, radius * 2);
    ofPopMatrix();
}

void Flake::onCollide(BaseParticle* other) {
    (void)other;
    spin = newSpin();
}

void Flake::onHit() {
    // Strictly more than one hit's worth left: the hit that empties the flake fades it out
    // whole, so the fourth hit, not a fifth, ends it.
    if (energy - kEnergyPerHit > 0) {
        targetAlpha -= kAlphaLostPerHit;
        energy -= kEnergyPerHit;
    } else {
        energy = 0;
        targetAlpha = 0;
    }
    spin = newSpin();
}
