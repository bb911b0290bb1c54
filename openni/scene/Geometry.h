// Small 3D helpers for the virtual room: vectors, the solids people and furniture are built
// from, and ray intersection against them. Camera space, millimetres: x right, y up, z forward
// from the camera.
#pragma once

#include <cmath>
#include <cstdint>

namespace vroom {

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

// Axis-aligned box, for furniture.
struct Box {
    Vec3 lo, hi;
    Rgb colour;
};

// Distance along the unit ray `dir` from the camera (the origin) to the solid's near surface,
// or a negative value on a miss. `normal` receives the unit surface normal on a hit.
float intersect(const Solid& s, Vec3 dir, Vec3& normal);
float intersect(const Box& box, Vec3 dir, Vec3& normal);

// Axis-aligned bounds of a solid, for finding the pixels it may cover.
void bounds(const Solid& s, Vec3& lo, Vec3& hi);

}  // namespace vroom
