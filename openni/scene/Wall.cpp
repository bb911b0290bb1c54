#include "Wall.h"

#include <algorithm>
#include <cmath>

#include "VirtualRoom.h"

namespace scene {
namespace {

// A ray through picture fractions of an unturned camera, on the plane z = 1. The room renders
// pixel column c along (c - kWidth / 2) / f: fraction x * kWidth lies half a pixel right of it.
void rayOf(WallPoint picture, double& x, double& y) {
    const double f = VirtualRoom::focalLengthPixels();
    x = (picture.x * kWidth - 0.5 - kWidth / 2) / f;
    y = (kHeight / 2 - (picture.y * kHeight - 0.5)) / f;
}

// The ray's point on the wall's plane (z = 1 of the middle direction), before scaling to 0..1.
WallPoint onPlane(WallView view, WallPoint picture) {
    double x, y;
    rayOf(picture, x, y);
    const double yaw = wallYaw(view), c = std::cos(yaw), s = std::sin(yaw);
    const double wx = c * x + s, wz = -s * x + c;
    return {wx / wz, y / wz};
}

// The wall's plane extent: every corner of every view of a wall of `count`.
struct Extent {
    double left = 1e300, right = -1e300, top = -1e300, bottom = 1e300;
};
Extent extentOf(int count) {
    Extent e;
    for (int i = 0; i < count; ++i) {
        for (WallPoint corner : {WallPoint{0, 0}, WallPoint{1, 0}, WallPoint{1, 1}, WallPoint{0, 1}}) {
            const WallPoint p = onPlane({i, count}, corner);
            e.left = std::min(e.left, p.x);
            e.right = std::max(e.right, p.x);
            e.top = std::max(e.top, p.y);
            e.bottom = std::min(e.bottom, p.y);
        }
    }
    return e;
}

}  // namespace

bool isWallView(WallView view) {
    return view.count >= 1 && view.count <= kMaxWallViews && view.index >= 0 && view.index < view.count;
}

// The neighbour's left edge lies (0.5 - overlap) of a picture's width right of this one's middle.
double wallYaw(WallView view) {
    const double f = VirtualRoom::focalLengthPixels();
    const double halfFov = std::atan(kWidth / 2 / f);
    const double step = halfFov + std::atan((0.5 - kWallOverlap) * kWidth / f);
    return (view.index - (view.count - 1) / 2.0) * step;
}

WallPoint wallPosition(WallView view, WallPoint picture) {
    const Extent e = extentOf(view.count);
    const WallPoint p = onPlane(view, picture);
    return {(p.x - e.left) / (e.right - e.left), (e.top - p.y) / (e.top - e.bottom)};
}

bool picturePosition(WallView view, WallPoint wall, WallPoint& picture) {
    const Extent e = extentOf(view.count);
    const double wx = e.left + wall.x * (e.right - e.left), wy = e.top - wall.y * (e.top - e.bottom);
    const double yaw = wallYaw(view), c = std::cos(yaw), s = std::sin(yaw);
    // The ray (wx, wy, 1) turned back into the view.
    const double lx = c * wx - s, lz = s * wx + c;
    if (lz <= 0) return false;
    const double f = VirtualRoom::focalLengthPixels();
    picture.x = (lx / lz * f + kWidth / 2 + 0.5) / kWidth;
    picture.y = (kHeight / 2 + 0.5 - wy / lz * f) / kHeight;
    return true;
}

WallPlacement wallPlacement(WallView view) {
    WallPlacement placement;
    const WallPoint corners[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int k = 0; k < 4; ++k) placement.corners[k] = wallPosition(view, corners[k]);
    const Extent e = extentOf(view.count);
    placement.aspect = (e.right - e.left) / (e.top - e.bottom);
    return placement;
}

}  // namespace scene
