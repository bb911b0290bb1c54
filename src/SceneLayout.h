#pragma once
// Where the cameras' pictures stand when there are several: the scene's space is 480 pixels
// high and as wide as the window's shape, so nothing is stretched, and each camera's picture
// stands in an equal share of the window, side by side, fitted in it and centred. One camera
// keeps the scene as built: 640 x 480 stretched over the window, the picture filling it.

#include "Site.h"
#include "Wall.h"

namespace layout {

inline constexpr int kSceneHeight = 480;                         // pixels of the scene's space
inline constexpr int kPictureWidth = 640, kPictureHeight = 480;  // a camera's picture, pixels

// The scene's width in its own pixels for `cameras` cameras on a window of that size.
int sceneWidth(int cameras, int windowWidth, int windowHeight);

// Camera `index`'s (0 = the leftmost) corners when the settings place it nowhere, in window
// fractions: the whole window for a single camera.
site::Quad shareCorners(int index, int cameras, int windowWidth, int windowHeight);

// A view's corners when the cameras are the virtual wall's views: the wall's own picture fitted in
// the window (its aspect kept, centred) and the view where the wall places it, so that a person
// two views see lands at one place from both. Mirrored, the whole wall turns left to right.
site::Quad wallCorners(const scene::WallPlacement& placement, bool mirror, int windowWidth, int windowHeight);

}  // namespace layout
