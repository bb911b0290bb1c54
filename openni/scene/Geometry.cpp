#include "Geometry.h"

#include <algorithm>

namespace vroom {

PreparedCapsule::PreparedCapsule(const Solid& s)
    : a_(s.a), ba_(s.b - s.a), oa_(s.a * -1.0f), invRadius_(1.0f / s.radius) {
    const float r2 = s.radius * s.radius;
    baba_ = dot(ba_, ba_);
    baoa_ = dot(ba_, oa_);
    qc_ = baba_ * dot(oa_, oa_) - baoa_ * baoa_ - r2 * baba_;
    capA_ = dot(s.a, s.a) - r2;
    capB_ = dot(s.b, s.b) - r2;
}

PreparedEllipsoid::PreparedEllipsoid(const Solid& s)
    : cos_(std::cos(s.yaw)), sin_(std::sin(s.yaw)), inv_{1 / s.radii.x, 1 / s.radii.y, 1 / s.radii.z} {
    o_ = toLocal(s.a * -1.0f);
    qc_ = dot(o_, o_) - 1;
}

float intersect(const Solid& s, Vec3 dir, Vec3& normal) {
    return s.kind == Solid::Capsule ? PreparedCapsule(s).hit(dir, normal) : PreparedEllipsoid(s).hit(dir, normal);
}

namespace {
Vec3 turn(Vec3 v, float c, float s) { return {c * v.x + s * v.z, v.y, -s * v.x + c * v.z}; }
}  // namespace

float intersect(const Box& box, Vec3 dir, Vec3& normal) {
    // A turned box: the ray goes into the box's own frame, the normal comes back out.
    Vec3 origin;
    float c = 1, s = 0;
    if (box.yaw != 0) {
        c = std::cos(box.yaw);
        s = std::sin(box.yaw);
        dir = turn(dir, c, -s);
        origin = turn(box.pivot * -1.0f, c, -s) + box.pivot;
    }
    float tNear = -1e30f, tFar = 1e30f;
    int axisNear = 0;
    const float d[3] = {dir.x, dir.y, dir.z};
    const float o[3] = {origin.x, origin.y, origin.z};
    const float lo[3] = {box.lo.x, box.lo.y, box.lo.z};
    const float hi[3] = {box.hi.x, box.hi.y, box.hi.z};
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < 1e-9f) {
            if (lo[i] > o[i] || hi[i] < o[i]) return -1;
            continue;
        }
        float t0 = (lo[i] - o[i]) / d[i], t1 = (hi[i] - o[i]) / d[i];
        if (t0 > t1) std::swap(t0, t1);
        if (t0 > tNear) { tNear = t0; axisNear = i; }
        tFar = std::min(tFar, t1);
    }
    if (tNear > tFar || tNear <= 0) return -1;
    float n[3] = {0, 0, 0};
    n[axisNear] = d[axisNear] > 0 ? -1.0f : 1.0f;
    normal = turn(Vec3{n[0], n[1], n[2]}, c, s);
    return tNear;
}

void bounds(const Solid& s, Vec3& lo, Vec3& hi) {
    if (s.kind == Solid::Capsule) {
        const float r = s.radius;
        lo = {std::min(s.a.x, s.b.x) - r, std::min(s.a.y, s.b.y) - r, std::min(s.a.z, s.b.z) - r};
        hi = {std::max(s.a.x, s.b.x) + r, std::max(s.a.y, s.b.y) + r, std::max(s.a.z, s.b.z) + r};
    } else {
        const float horizontal = std::max(s.radii.x, s.radii.z);
        lo = {s.a.x - horizontal, s.a.y - s.radii.y, s.a.z - horizontal};
        hi = {s.a.x + horizontal, s.a.y + s.radii.y, s.a.z + horizontal};
    }
}

}  // namespace vroom
