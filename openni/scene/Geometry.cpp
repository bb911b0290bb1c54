#include "Geometry.h"

#include <algorithm>

namespace vroom {
namespace {

// Ray from the origin against a capsule: the infinite cylinder first, then the end spheres.
float intersectCapsule(const Solid& s, Vec3 dir, Vec3& normal) {
    const Vec3 ba = s.b - s.a;
    const Vec3 oa = s.a * -1.0f;
    const float baba = dot(ba, ba);
    const float bard = dot(ba, dir);
    const float baoa = dot(ba, oa);
    const float rdoa = dot(dir, oa);
    const float oaoa = dot(oa, oa);
    const float r2 = s.radius * s.radius;
    const float qa = baba - bard * bard;
    const float qb = baba * rdoa - baoa * bard;
    const float qc = baba * oaoa - baoa * baoa - r2 * baba;
    const float h = qb * qb - qa * qc;
    if (h < 0) return -1;
    if (qa > 1e-6f) {
        const float t = (-qb - std::sqrt(h)) / qa;
        const float y = baoa + t * bard;
        if (y > 0 && y < baba) {
            const Vec3 p = dir * t;
            const Vec3 onAxis = s.a + ba * (y / baba);
            normal = (p - onAxis) * (1.0f / s.radius);
            return t;
        }
    }
    // One of the end spheres; the nearer hit of the two is the surface.
    float best = -1;
    for (const Vec3& c : {s.a, s.b}) {
        const float b = dot(dir, c);
        const float hh = b * b - (dot(c, c) - r2);
        if (hh <= 0) continue;
        const float t = b - std::sqrt(hh);
        if (t > 0 && (best < 0 || t < best)) {
            best = t;
            normal = (dir * t - c) * (1.0f / s.radius);
        }
    }
    return best;
}

// Ray against an ellipsoid turned about y: move the ray into the unit sphere's space.
float intersectEllipsoid(const Solid& s, Vec3 dir, Vec3& normal) {
    const float c = std::cos(s.yaw), sn = std::sin(s.yaw);
    auto toLocal = [&](Vec3 v) {
        return Vec3{(c * v.x - sn * v.z) / s.radii.x, v.y / s.radii.y, (sn * v.x + c * v.z) / s.radii.z};
    };
    const Vec3 o = toLocal(s.a * -1.0f);
    const Vec3 d = toLocal(dir);
    const float qa = dot(d, d);
    const float qb = dot(o, d);
    const float qc = dot(o, o) - 1;
    const float h = qb * qb - qa * qc;
    if (h < 0) return -1;
    const float t = (-qb - std::sqrt(h)) / qa;
    if (t <= 0) return -1;
    const Vec3 p = o + d * t;  // on the unit sphere; the normal goes back through the scaling
    const Vec3 n{p.x / s.radii.x, p.y / s.radii.y, p.z / s.radii.z};
    normal = normalized(Vec3{c * n.x + sn * n.z, n.y, -sn * n.x + c * n.z});
    return t;
}

}  // namespace

float intersect(const Solid& s, Vec3 dir, Vec3& normal) {
    return s.kind == Solid::Capsule ? intersectCapsule(s, dir, normal) : intersectEllipsoid(s, dir, normal);
}

float intersect(const Box& box, Vec3 dir, Vec3& normal) {
    float tNear = -1e30f, tFar = 1e30f;
    int axisNear = 0;
    const float d[3] = {dir.x, dir.y, dir.z};
    const float lo[3] = {box.lo.x, box.lo.y, box.lo.z};
    const float hi[3] = {box.hi.x, box.hi.y, box.hi.z};
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < 1e-9f) {
            if (lo[i] > 0 || hi[i] < 0) return -1;
            continue;
        }
        float t0 = lo[i] / d[i], t1 = hi[i] / d[i];
        if (t0 > t1) std::swap(t0, t1);
        if (t0 > tNear) { tNear = t0; axisNear = i; }
        tFar = std::min(tFar, t1);
    }
    if (tNear > tFar || tNear <= 0) return -1;
    float n[3] = {0, 0, 0};
    n[axisNear] = d[axisNear] > 0 ? -1.0f : 1.0f;
    normal = {n[0], n[1], n[2]};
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
