#pragma once
// Owns particles and springs, borrows forces, and advances them together in sub-steps: springs,
// force hooks, the particles' own behaviour, forces, integration, velocity limit, damping,
// collisions between particles, and the bounds rectangle.
//
// Units: pixels for positions, radii and bounds; pixels per sub-step for velocities and
// `maxSpeed`. One update runs `iterations` sub-steps.
//
// The virtual operations the passes call (a particle's update, kill, onCollide and draw; a
// force's update and getForce) must not add to or remove from the system's lists, and a
// particle's onCollide must not move it or change its radius (the collision pass finds its pairs
// from the positions at its start). The owner adds particles between passes.

#include "BaseParticle.h"
#include "BaseParticleForce.h"
#include "BaseParticleSpring.h"
#include "BroadPhase.h"
#include "ofTypes.h"

#include <vector>

enum ParticleBoundMode {
    PARTICLE_BOUNDS_KILL = 0,    // leaving particles are killed
    PARTICLE_BOUNDS_BOUNCE = 1,  // held at the edge with the velocity across it reversed
    PARTICLE_BOUNDS_WRAP = 2,    // moved to just outside the opposite edge
};

class ParticleSystem {
public:
    ParticleSystem() = default;
    ~ParticleSystem();
    ParticleSystem(const ParticleSystem&) = delete;  // owns its particles and springs
    ParticleSystem& operator=(const ParticleSystem&) = delete;

    void setBounds(const ofRectangle& rect);  // also turns bounds handling on
    void setBoundMode(int mode);              // a ParticleBoundMode; other values do nothing

    // The system takes ownership of particles and springs, not of forces.
    void addParticle(BaseParticle* particle);
    void addForce(BaseParticleForce* force);
    void addSpring(BaseParticleSpring* spring);

    void update();  // `iterations` sub-steps
    void draw();    // springs, then particles in list order

    int getParticleCount() const;                       // dead ones not yet removed included
    BaseParticle* getParticle(int index) const;         // clamped to the list; null when empty
    BaseParticle* getParticleAt(float fraction) const;  // 0 first .. 1 last; null when empty

    // The passes of a sub-step, also usable on their own.
    void clampVelocity(BaseParticle* particle);
    void collideAll();        // every ordered pair, through the broad phase if useBroadPhase
    void collideEveryPair();  // the plain pass over all n x n ordered pairs
    void applyBounds();
    void removeSpringsOf(BaseParticle* particle);

    std::vector<BaseParticle*> particles;      // owned, in the order added
    std::vector<BaseParticleForce*> forces;    // borrowed
    std::vector<BaseParticleSpring*> springs;  // owned
    ofRectangle bounds;                        // pixels
    bool useBounds = false;
    bool useCollisions = false;
    int boundMode = -1;   // none until setBoundMode
    float maxSpeed = 20;  // pixels per sub-step, per axis
    int iterations = 2;   // sub-steps per update

    // Visits only the overlapping pairs, in the order the plain pass meets them, so the result
    // is the same bit for bit. Off, collideAll is the plain pass.
    bool useBroadPhase = true;

private:
    void stepParticles();
    void integrate(BaseParticle* particle);
    void deleteParticle(BaseParticle* particle);
    void collideNearbyPairs();
    struct Edges {
        float left, right, top, bottom;
    };
    Edges grownBounds(float radius) const;  // the bounds grown by `radius` on every side
    void killOutside();
    void bounceOffEdges();
    void wrapAround();

    BroadPhase broadPhase;
};
