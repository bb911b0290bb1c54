#pragma once
// A moving disc of the two-dimensional particle library.
//
// Units: positions and radii in pixels of the simulation space; velocities in pixels per
// sub-step (a ParticleSystem runs several sub-steps per update, and every per-step operation
// below runs once per sub-step); times in milliseconds of ofGetElapsedTimeMillis(). Geometry is
// planar: z is carried along by integration and damping but no test or response reads it.

#include "ofTypes.h"

#include <cmath>

class BaseParticle {
public:
    BaseParticle() = default;
    virtual ~BaseParticle() = default;

    // Places the particle and starts its life now. `lifetime` in ms, -1 for endless.
    void setup(const ofPoint& position, const ofPoint& velocity, float radius, int lifetime);
    void setPosition(float x, float y);

    // Kills the particle once its lifetime has run out, otherwise runs update().
    void checkAgeAndUpdate();

    float getSpeed() const;        // pixels per sub-step, in the plane
    float getAgeFraction() const;  // 0 at birth, 1 at the end of the lifetime; 0 when endless

    // Velocity change toward `point`, proportional to the distance; `divisor` must be non-zero.
    void attractTo(const ofPoint& point, float divisor);
    // Velocity change away from `point` while it lies within `radius` pixels.
    void repelFrom(const ofPoint& point, float radius, float divisor);

    // Overlap response: changes both velocities and tells this particle (not `other`).
    void collideWith(BaseParticle* other);

    virtual void update() {}
    virtual void draw() {}
    virtual void onCollide(BaseParticle* other) { (void)other; }
    virtual void onHit() {}
    virtual void kill() { alive = false; }

    bool alive = true;
    bool fixed = false;     // keeps its place: no forces, integration, clamp or damping
    float radius = 5;       // pixels; for collisions and drawing
    float startRadius = 5;  // pixels; the radius given to setup
    int lifetime = -1;      // ms; -1 is endless
    int birthTime = 0;      // ms of ofGetElapsedTimeMillis() at setup
    ofPoint pos;            // pixels
    ofPoint startPos;       // pixels; the position given to setup or setPosition
    ofPoint vel;            // pixels per sub-step
    float damping = 0.98f;  // factor on vel once per sub-step
    float mass = 2;         // divides the impulse of collideWith
    int tag = -1;           // for the owner; never read here
};

// The cheap per-axis rejection of collideWith: true when the two discs' bounding boxes overlap
// (strictly). Symmetric in its two particles. The broad phase filters with this very function so
// that it agrees bit for bit with collideWith about which pairs reach the distance test.
inline bool boxesOverlap(float ax, float ay, float aRadius, float bx, float by, float bRadius) {
    float rs = aRadius + bRadius;
    return rs > std::fabs(ax - bx) && rs > std::fabs(ay - by);
}
