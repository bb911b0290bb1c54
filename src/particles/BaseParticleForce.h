#pragma once
// A constant velocity change that acts only inside a rectangle.
//
// Units: `force` in pixels per sub-step, added once per sub-step; `area` in pixels.

#include "ofTypes.h"

class BaseParticle;

class BaseParticleForce {
public:
    BaseParticleForce() = default;
    virtual ~BaseParticleForce() = default;

    void setup(const ofPoint& newForce, const ofRectangle& newArea);

    // Adds getForce(particle) to the particle's velocity if its position lies in `area`, edges
    // included. A coordinate that is not a number lies outside.
    void applyTo(BaseParticle* particle);

    // Called once per sub-step before the particles; lets a subclass vary the force over time.
    virtual void update() {}
    // The velocity change for one particle.
    virtual ofPoint getForce(BaseParticle* particle) {
        (void)particle;
        return force;
    }

    ofPoint force;
    ofRectangle area;
};
