#include "Flake.h"

#include "ofGraphics.h"
#include "ofImage.h"
#include "ofMath.h"

#include <GL/gl.h>

#include <cmath>

namespace {
float newSpin() {
    return ofRandomf() * 2;
}
}  // namespace

Flake::Flake(ofImage* picture) : image(picture) {
    energy = 100;
    rotation = ofRandom(0, 360);
    spin = newSpin();
    targetAlpha = 230;
    alpha = 230;
}

void Flake::update() {
    vel.x += ofRandomf() * 0.1;
    rotation += spin;

    // Ease toward the target by 5 % of the gap, and snap once within one step of opacity so
    // the easing ends.
    float eased = alpha + (targetAlpha - alpha) * 0.05;
    alpha = std::fabs(eased - targetAlpha) < 1 ? targetAlpha : eased;
    if (alpha <= 0) alive = false;
}

void Flake::draw() {
    glPushMatrix();
    glTranslatef(pos.x, pos.y, 0);
    glRotatef(rotation, 0, 0, 1);
    ofSetColor(255, 255, 255, static_cast<int>(alpha));
    image->draw(-radius, -radius, radius * 2, radius * 2);
    glPopMatrix();
}

void Flake::onCollide(BaseParticle* other) {
    (void)other;
    spin = newSpin();
}

void Flake::onHit() {
    if (energy - 25 > 0) {
        targetAlpha -= 10;
        energy -= 25;
    } else {
        energy = 0;
        targetAlpha = 0;
    }
    spin = newSpin();
}
