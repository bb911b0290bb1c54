// Turns a person's pose into the solids that make up the body.
#pragma once

#include "Choreography.h"
#include "Geometry.h"

namespace scene {

constexpr float kCameraHeightMm = 1000;  // camera above the floor; the floor is y = -this
constexpr int kSolidsPerFigure = 17;

// Fills `out` with kSolidsPerFigure solids in camera space.
void buildFigure(const Build& build, const Pose& pose, Solid* out);

}  // namespace scene
