#pragma once
// Conversions between projective points (pixel x, pixel y, depth in mm) and real-world points
// (mm, x to the right, y up, z away from the camera), for a picture of width x height pixels
// with the given field of view in radians. The same pinhole model OpenNI uses.

#include <cmath>

namespace tracker {

struct Point3f {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

inline Point3f projectiveToRealWorld(Point3f p, int width, int height, double horizontalFov, double verticalFov) {
    const double xToZ = std::tan(horizontalFov / 2.0) * 2.0;
    const double yToZ = std::tan(verticalFov / 2.0) * 2.0;
    Point3f r;
    r.x = static_cast<float>((p.x / width - 0.5) * p.z * xToZ);
    r.y = static_cast<float>((0.5 - p.y / height) * p.z * yToZ);
    r.z = p.z;
    return r;
}

inline Point3f realWorldToProjective(Point3f r, int width, int height, double horizontalFov, double verticalFov) {
    Point3f p;
    if (r.z <= 0.0f) return p;
    const double xToZ = std::tan(horizontalFov / 2.0) * 2.0;
    const double yToZ = std::tan(verticalFov / 2.0) * 2.0;
    p.x = static_cast<float>((r.x / (r.z * xToZ) + 0.5) * width);
    p.y = static_cast<float>((0.5 - r.y / (r.z * yToZ)) * height);
    p.z = r.z;
    return p;
}

// Edge length in mm of one pixel seen at the given depth.
inline float pixelSizeMm(float depthMm, int width, double horizontalFov) {
    return static_cast<float>(depthMm * std::tan(horizontalFov / 2.0) * 2.0 / width);
}

}  // namespace tracker
