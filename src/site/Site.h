#pragma once
// How the scene fits its site: who counts (the interaction zone), whether the picture is
// mirrored, and where the camera picture lands in the window. The defaults count everyone and
// fill the window with the picture unmirrored, as without any of it.

#include "Homography.h"

#include <array>
#include <string>

namespace site {

// A rectangle of the camera picture as shown (after mirroring), in fractions 0-1.
struct Zone {
    double left = 0, top = 0, right = 1, bottom = 1;
};

inline constexpr Quad kWholeWindow = {Point{0, 0}, Point{1, 0}, Point{1, 1}, Point{0, 1}};

struct Site {
    double near = 0;              // metres from the camera: a user whose centre is nearer does not count
    double far = 10;              // metres: nor one farther; 10 is beyond a depth camera's reach
    Zone zone;                    // the part of the picture a user's centre must be in to count
    bool mirror = false;          // left and right swapped: silhouettes, collisions, camera view
    Quad corners = kWholeWindow;  // where the picture's corners land, in window fractions
};

// What is wrong with `site`, or "" when nothing is: near below far, both finite and near not
// negative; a zone with room inside 0-1; corners around a convex shape in order.
std::string checkSite(const Site& site);

// Whether a user counts: the centre at (`x`, `y`), fractions of the picture as the camera gives
// it (unmirrored), `depth` millimetres away; 0 (no centre known) is nearer than anything.
bool counts(const Site& site, double x, double y, double depth);

// Whether the picture is placed as it comes: unmirrored, filling the window.
bool placesAsIs(const Site& site);

// Whether the corners' quadrilateral covers the whole window (0-1 both ways).
bool coversWindow(const Quad& corners);

// Camera pixels (`width` x `height`) onto window fractions: the mirror, then the corners.
Homography pictureToWindow(const Site& site, int width, int height);

}  // namespace site
