// The virtual wall: several virtual cameras at one point, each turned (yawed) from the next so
// that neighbouring pictures overlap by kWallOverlap of their width. Together they see one wide
// room. Turned cameras at one point see the same rays, so a neighbour's picture maps onto this
// one by a homography at every depth; cameras side by side would line up at one depth only.
//
// The wall's own picture is the plane one unit in front of the cameras, facing the middle
// direction, as a wide camera there would see it: x 0..1 from left to right across every view,
// y 0..1 from top to bottom. The outer views land on it as keystones (taller at their outer
// edge), so the wall's picture has empty corners beside the middle.
//
// Picture positions are fractions of a camera picture as the scene places it: x 0..1 across its
// 640 columns (pixel column c covers [c, c + 1) / 640), y 0..1 down its 480 rows; unmirrored.
#pragma once

#include <array>

namespace scene {

// Camera `index` (0 the leftmost) of `count` side by side; {0, 1} is the single camera.
struct WallView {
    int index = 0;
    int count = 1;
};
inline bool operator==(WallView a, WallView b) { return a.index == b.index && a.count == b.count; }

// Three views turn through 153 degrees; four would need more than the 180 a plane can show.
constexpr int kMaxWallViews = 3;
constexpr double kWallOverlap = 0.2;  // share of a picture's width its neighbour shows too

// One number per view of every wall size, 0 for {0, 1}: count (count - 1) / 2 + index.
constexpr int kWallViewSlots = kMaxWallViews * (kMaxWallViews + 1) / 2;
inline int wallViewSlot(WallView view) { return view.count * (view.count - 1) / 2 + view.index; }

// Whether `view` is one a wall can have: 1 <= count <= kMaxWallViews, 0 <= index < count.
bool isWallView(WallView view);
// Radians the camera is turned about the vertical, positive to the right (+x); 0 for {0, 1}.
double wallYaw(WallView view);

struct WallPoint {
    double x = 0, y = 0;
};

// Where view `view`'s picture lands in its wall's picture: its corners (top-left, top-right,
// bottom-right, bottom-left, fractions of the wall's picture), and the wall's aspect (width /
// height). For {0, 1} the corners are the unit square's and the aspect 4:3.
struct WallPlacement {
    std::array<WallPoint, 4> corners;
    double aspect = 0;
};
WallPlacement wallPlacement(WallView view);

// A point of view `view`'s picture (fractions), where it lies in the wall's picture.
WallPoint wallPosition(WallView view, WallPoint picture);
// The other way: the point of the wall's picture in view `view`'s picture (fractions, outside
// 0..1 where the view does not see it). False where the view faces away from it.
bool picturePosition(WallView view, WallPoint wall, WallPoint& picture);

}  // namespace scene
