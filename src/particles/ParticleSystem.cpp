#include "ParticleSystem.h"

#include "ofMath.h"

#include <algorithm>
#include <cmath>

ParticleSystem::~ParticleSystem() {
    for (BaseParticle* particle : particles) delete particle;
    for (BaseParticleSpring* spring : springs) delete spring;
}

void ParticleSystem::setBounds(const ofRectangle& rect) {
    bounds = rect;
    useBounds = true;
}

void ParticleSystem::setBoundMode(int mode) { boundMode = mode; }

void ParticleSystem::addParticle(BaseParticle* particle) { particles.push_back(particle); }

void ParticleSystem::addForce(BaseParticleForce* force) { forces.push_back(force); }

void ParticleSystem::addSpring(BaseParticleSpring* spring) { springs.push_back(spring); }

void ParticleSystem::update() {
    // The count is read again before every sub-step.
    for (int step = 0; step < iterations; ++step) {
        for (BaseParticleSpring* spring : springs) spring->update();
        for (BaseParticleForce* force : forces) force->update();
        stepParticles();
        if (useCollisions) collideAll();
        if (useBounds) applyBounds();
    }
}

// Removes the particles that died before this pass and moves the others. A particle that dies
// during the pass is still moved in it and removed in the next one. Survivors are compacted in
// place, keeping their order, so many deaths at once cost one walk rather than one shift each.
void ParticleSystem::stepParticles() {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < particles.size(); ++i) {
        BaseParticle* particle = particles[i];
        if (!particle->alive) {
            deleteParticle(particle);
            continue;
        }
        particles[kept++] = particle;
        particle->checkAgeAndUpdate();
        if (!particle->fixed) integrate(particle);
    }
    particles.resize(kept);
}

// The clamp follows the move: a particle travels its full velocity in the sub-step in which it
// exceeds maxSpeed, and the limited value counts from the next one.
void ParticleSystem::integrate(BaseParticle* particle) {
    for (BaseParticleForce* force : forces) force->applyTo(particle);
    particle->pos += particle->vel;
    clampVelocity(particle);
    particle->vel *= particle->damping;
}

void ParticleSystem::deleteParticle(BaseParticle* particle) {
    removeSpringsOf(particle);
    delete particle;
}

void ParticleSystem::draw() {
    for (BaseParticleSpring* spring : springs) spring->drawIfLinked();
    for (BaseParticle* particle : particles) particle->draw();
}

int ParticleSystem::getParticleCount() const { return static_cast<int>(particles.size()); }

BaseParticle* ParticleSystem::getParticle(int index) const {
    if (particles.empty()) return nullptr;
    int last = getParticleCount() - 1;
    int place = static_cast<int>(ofClamp(static_cast<float>(index), 0, static_cast<float>(last)));
    return particles[std::min(place, last)];  // float rounding of a huge count stays in range
}

BaseParticle* ParticleSystem::getParticleAt(float fraction) const {
    if (particles.empty()) return nullptr;
    // NaN would pass the clamp and make the index meaningless: take the first particle.
    if (std::isnan(fraction)) fraction = 0;
    int last = getParticleCount() - 1;
    int place = static_cast<int>(ofClamp(fraction, 0, 1) * static_cast<float>(last));
    return particles[std::min(place, last)];
}

void ParticleSystem::clampVelocity(BaseParticle* particle) {
    particle->vel.x = ofClamp(particle->vel.x, -maxSpeed, maxSpeed);
    particle->vel.y = ofClamp(particle->vel.y, -maxSpeed, maxSpeed);
}

void ParticleSystem::collideAll() {
    if (useBroadPhase) {
        collideNearbyPairs();
    } else {
        collideEveryPair();
    }
}

void ParticleSystem::collideEveryPair() {
    for (BaseParticle* a : particles) {
        for (BaseParticle* b : particles) a->collideWith(b);
    }
}

// The pairs that the broad phase leaves out are those collideWith rejects without touching
// anything, so calling it for the rest, row by row and each row ascending, repeats the plain
// pass's every change in the same order.
void ParticleSystem::collideNearbyPairs() {
    // Below a few dozen particles building the grid costs more than it saves.
    constexpr std::size_t fewParticles = 48;
    if (particles.size() < fewParticles || !broadPhase.findPairs(particles)) {
        collideEveryPair();
        return;
    }
    for (std::size_t a = 0; a < particles.size(); ++a) {
        BaseParticle* particle = particles[a];
        int row = static_cast<int>(a);
        for (const int* b = broadPhase.partnersBegin(row); b != broadPhase.partnersEnd(row); ++b) {
            particle->collideWith(particles[*b]);
        }
    }
}

void ParticleSystem::applyBounds() {
    switch (boundMode) {
    case PARTICLE_BOUNDS_KILL: killOutside(); break;
    case PARTICLE_BOUNDS_BOUNCE: bounceOffEdges(); break;
    case PARTICLE_BOUNDS_WRAP: wrapAround(); break;
    default: break;
    }
}

// In every mode a particle counts as out only once it lies wholly outside the bounds, that is
// beyond an edge by more than its radius.
ParticleSystem::Edges ParticleSystem::grownBounds(float radius) const {
    return {bounds.x - radius, bounds.x + bounds.width + radius, bounds.y - radius, bounds.y + bounds.height + radius};
}

void ParticleSystem::killOutside() {
    for (BaseParticle* particle : particles) {
        const ofPoint& p = particle->pos;
        auto [left, right, top, bottom] = grownBounds(particle->radius);
        if (p.x < left || p.x > right || p.y < top || p.y > bottom) {
            particle->kill();
        }
    }
}

namespace {

// Out of [low, high] on one axis: held at the edge it crossed, its velocity along the axis reversed.
void bounceOnAxis(float& position, float& velocity, float low, float high) {
    if (position < low) {
        position = low;
        velocity = -velocity;
    } else if (position > high) {
        position = high;
        velocity = -velocity;
    }
}

}  // namespace

void ParticleSystem::bounceOffEdges() {
    for (BaseParticle* particle : particles) {
        auto [left, right, top, bottom] = grownBounds(particle->radius);
        bounceOnAxis(particle->pos.x, particle->vel.x, left, right);
        bounceOnAxis(particle->pos.y, particle->vel.y, top, bottom);
    }
}

// One coordinate per pass, x first: a particle out on both axes gets its y in a later pass.
void ParticleSystem::wrapAround() {
    for (BaseParticle* particle : particles) {
        ofPoint& p = particle->pos;
        auto [left, right, top, bottom] = grownBounds(particle->radius);
        if (p.x < left) {
            p.x = right;
        } else if (p.x > right) {
            p.x = left;
        } else if (p.y < top) {
            p.y = bottom;
        } else if (p.y > bottom) {
            p.y = top;
        }
    }
}

void ParticleSystem::removeSpringsOf(BaseParticle* particle) {
    auto attached = [particle](BaseParticleSpring* spring) { return spring->a == particle || spring->b == particle; };
    std::size_t kept = 0;
    for (BaseParticleSpring* spring : springs) {
        if (attached(spring)) {
            delete spring;
        } else {
            springs[kept++] = spring;
        }
    }
    springs.resize(kept);
}
