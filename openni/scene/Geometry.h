// Small 3D helpers for the virtual room: vectors, the solids people and furniture are built
// from, and ray intersection against them. Camera space, millimetres: x right, y up, z forward
// from the camera.
#pragma once

#include <cmath>
#include <cstdint>

namespace scene {

// Single precision, as the room's arithmetic is: its frames depend on the last bit.
constexpr float kPi = 3.14159265f;

struct Vec3 {
    float x = 0, y = 0, z = 0;
};
inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 normalized(Vec3 a) { return a * (1.0f / std::sqrt(dot(a, a))); }

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
};

// A capsule (segment a-b swept by a sphere of `radius`) or an ellipsoid (centre a, semi-axes
// `radii`, turned by `yaw` radians about the vertical axis). Spheres are ellipsoids.
struct Solid {
    enum Kind : uint8_t { Capsule, Ellipsoid } kind = Capsule;
    Vec3 a, b;
    float radius = 0;
    Vec3 radii;
    float yaw = 0;
    Rgb colour;
};

// Box for furniture: axis-aligned, or turned by `yaw` radians about the vertical axis through
// `pivot` (a door on its hinge). Glass-fronted boxes lose many readings.
struct Box {
    Vec3 lo, hi;
    Rgb colour;
    bool glass = false;
    float yaw = 0;
    Vec3 pivot;
};
inline Box makeBox(Vec3 lo, Vec3 hi, Rgb colour, bool glass = false) {
    Box b;
    b.lo = lo;
    b.hi = hi;
    b.colour = colour;
    b.glass = glass;
    return b;
}

// A solid made ready for many rays from the camera (the origin): what does not depend on the
// ray is worked out once. hit() gives the distance along the unit ray `dir` to the near surface,
// or a negative value on a miss, and the unit surface normal on a hit.
//
// distances() gives hit()'s distance for `count` rays at once, given as separate x, y and z
// arrays, without the normals: the same values, worked out eight rays at a time where the
// processor has AVX2.
class PreparedCapsule {
public:
    explicit PreparedCapsule(const Solid& s);
    void distances(const float* x, const float* y, const float* z, int count, float* t) const;
    float hit(Vec3 dir, Vec3& normal) const {
        // The infinite cylinder first (a miss there misses the capsule), then the end spheres.
        const float bard = dot(ba_, dir);
        const float rdoa = dot(dir, oa_);
        const float qa = baba_ - bard * bard;
        const float qb = baba_ * rdoa - baoa_ * bard;
        const float h = qb * qb - qa * qc_;
        if (h < 0) return -1;
        if (qa > 1e-6f) {
            const float t = (-qb - std::sqrt(h)) / qa;
            const float y = baoa_ + t * bard;
            if (y > 0 && y < baba_) {
                normal = (dir * t - (a_ + ba_ * (y / baba_))) * invRadius_;
                return t;
            }
        }
        float best = -1;
        sphere(a_, capA_, dir, best, normal);
        sphere(a_ + ba_, capB_, dir, best, normal);
        return best;
    }

private:
    void sphere(Vec3 centre, float cc, Vec3 dir, float& best, Vec3& normal) const {
        const float b = dot(dir, centre);
        const float h = b * b - cc;
        if (h <= 0) return;
        const float t = b - std::sqrt(h);
        if (t > 0 && (best < 0 || t < best)) {
            best = t;
            normal = (dir * t - centre) * invRadius_;
        }
    }
    Vec3 a_, ba_, oa_;
    float baba_, baoa_, qc_, capA_, capB_, invRadius_;
};

class PreparedEllipsoid {
public:
    explicit PreparedEllipsoid(const Solid& s);
    void distances(const float* x, const float* y, const float* z, int count, float* t) const;
    float hit(Vec3 dir, Vec3& normal) const {
        const Vec3 d = toLocal(dir);
        const float qa = dot(d, d);
        const float qb = dot(o_, d);
        const float h = qb * qb - qa * qc_;
        if (h < 0) return -1;
        const float t = (-qb - std::sqrt(h)) / qa;
        if (t <= 0) return -1;
        const Vec3 p = o_ + d * t;  // on the unit sphere; the normal goes back through the scaling
        const Vec3 n{p.x * inv_.x, p.y * inv_.y, p.z * inv_.z};
        normal = normalized(Vec3{cos_ * n.x + sin_ * n.z, n.y, -sin_ * n.x + cos_ * n.z});
        return t;
    }

private:
    Vec3 toLocal(Vec3 v) const {
        return {(cos_ * v.x - sin_ * v.z) * inv_.x, v.y * inv_.y, (sin_ * v.x + cos_ * v.z) * inv_.z};
    }
    float cos_, sin_;
    Vec3 inv_;  // 1 / semi-axes
    Vec3 o_;    // the camera in the unit sphere's space
    float qc_;
};

float intersect(const Solid& s, Vec3 dir, Vec3& normal);
float intersect(const Box& box, Vec3 dir, Vec3& normal);

// Axis-aligned bounds of a solid, for finding the pixels it may cover.
void bounds(const Solid& s, Vec3& lo, Vec3& hi);

}  // namespace scene
