/*
 * Tests a particle's centre against a rectangle, ignoring its radius, and when inside adds
 * whatever the virtual getForce returns, so subclasses share the test.
 */
#include "BaseParticleForce.h"

#include "BaseParticle.h"

void BaseParticleForce::setup(const ofPoint& newForce, const ofRectangle& newArea) {
    force = newForce;
    area = newArea;
}

void BaseParticleForce::applyTo(BaseParticle* particle) {
    const ofPoint& p = particle->pos;
    // Written as >= and <= so that NaN fails every comparison.
    bool inside = p.x >= area.x && p.x <= area.x + area.width && p.y >= area.y && p.y <= area.y + area.height;
    if (!inside) return;
    particle->vel += getForce(particle);
}
