#include "BaseParticle.h"

#include "ofMath.h"
#include "ofUtils.h"

#include <cstdint>

namespace {
// Milliseconds since `since`, in 32-bit arithmetic that wraps instead of overflowing, so an age
// stays right across the wrap of the millisecond counter.
int millisSince(int since) {
    auto now = static_cast<uint32_t>(ofGetElapsedTimeMillis());
    return static_cast<int32_t>(now - static_cast<uint32_t>(since));
}
}  // namespace

void BaseParticle::setup(const ofPoint& position, const ofPoint& velocity, float newRadius, int newLifetime) {
    pos = position;
    startPos = position;
    vel = velocity;
    radius = newRadius;
    startRadius = newRadius;
    birthTime = ofGetElapsedTimeMillis();
    lifetime = newLifetime;
}

void BaseParticle::setPosition(float x, float y) {
    pos.x = startPos.x = x;
    pos.y = startPos.y = y;
}

void BaseParticle::checkAgeAndUpdate() {
    if (lifetime != -1 && millisSince(birthTime) > lifetime) {
        kill();
        return;
    }
    update();
}

float BaseParticle::getSpeed() const { return std::sqrt(vel.x * vel.x + vel.y * vel.y); }

float BaseParticle::getAgeFraction() const {
    if (lifetime == -1) return 0;
    return ofClamp(static_cast<float>(millisSince(birthTime)) / static_cast<float>(lifetime), 0, 1);
}

void BaseParticle::attractTo(const ofPoint& point, float divisor) {
    vel.x += (point.x - pos.x) / divisor;
    vel.y += (point.y - pos.y) / divisor;
}

void BaseParticle::repelFrom(const ofPoint& point, float reach, float divisor) {
    float dx = point.x - pos.x;
    float dy = point.y - pos.y;
    if (!(reach > std::fabs(dx) && reach > std::fabs(dy))) return;
    float d = ofDist(pos.x, pos.y, point.x, point.y);
    if (!(d > 0 && d < reach)) return;
    float s = (reach - d) / divisor;
    vel.x -= dx / d * s;
    vel.y -= dy / d * s;
}

void BaseParticle::collideWith(BaseParticle* other) {
    if (other == this) return;
    if (!boxesOverlap(pos.x, pos.y, radius, other->pos.x, other->pos.y, other->radius)) return;
    float rs = radius + other->radius;
    float d = ofDist(pos.x, pos.y, other->pos.x, other->pos.y);
    if (!(d < rs)) return;

    // At one place (or so close that the distance underflows to 0) there is no direction to
    // push along. Any fixed choice would have to tell the two apart by something outside the
    // scene, such as their addresses, so neither is pushed; the overlap is still reported.
    if (d == 0) {
        onCollide(other);
        return;
    }
    float nx = (other->pos.x - pos.x) / d;
    float ny = (other->pos.y - pos.y) / d;
    float kx = (d - rs) * nx / mass;
    float ky = (d - rs) * ny / mass;
    vel.x += kx;
    vel.y += ky;
    other->vel.x -= kx;
    other->vel.y -= ky;
    onCollide(other);
}
