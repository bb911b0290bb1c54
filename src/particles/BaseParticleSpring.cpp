/*
 * Records two particles' distance as the rest length, then each update changes the velocities of
 * the unfixed ends along their line to restore it.
 */
#include "BaseParticleSpring.h"

#include "BaseParticle.h"
#include "ofMath.h"

void BaseParticleSpring::setup(BaseParticle* first, BaseParticle* second, float newSoftness) {
    a = first;
    b = second;
    if (a == nullptr || b == nullptr) return;
    softness = newSoftness;
    restLength = ofDist(a->pos.x, a->pos.y, b->pos.x, b->pos.y);
}

void BaseParticleSpring::update() {
    if (a == nullptr || b == nullptr) return;
    float d = ofDist(a->pos.x, a->pos.y, b->pos.x, b->pos.y);
    if (d == 0) return;  // no direction between coincident ends
    float nx = (b->pos.x - a->pos.x) / d;
    float ny = (b->pos.y - a->pos.y) / d;
    // Negative when stretched: rest length 10, distance 14 and softness 2 give -2, so each free
    // end gains 2 toward the other.
    float c = (restLength - d) / softness;
    if (!a->fixed) {
        a->vel.x -= nx * c;
        a->vel.y -= ny * c;
    }
    if (!b->fixed) {
        b->vel.x += nx * c;
        b->vel.y += ny * c;
    }
}

void BaseParticleSpring::drawIfLinked() {
    if (a != nullptr && b != nullptr) draw();
}
