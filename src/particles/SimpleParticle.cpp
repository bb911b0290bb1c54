#include "SimpleParticle.h"

#include "ofGraphics.h"
#include "ofMath.h"

SimpleParticle::SimpleParticle() {
    // Separate statements: the order of the draws is fixed.
    pos.x = ofRandomWidth();
    pos.y = ofRandomHeight();
    damping = ofRandom(0.86f, 0.98f);
    radius = ofRandom(2, 4);
}

void SimpleParticle::update() {
    float r1 = ofRandomf();
    float r2 = ofRandomf();
    // Mostly sideways; the vertical part is a fifth of the horizontal one.
    vel.x += r1 * 0.1;
    vel.y += r2 * 0.2 * 0.1;
}

void SimpleParticle::draw() {
    ofSetColor(255, 255, 255, 40);
    ofFill();
    ofCircle(pos.x, pos.y, radius);
}
