// What a structured-light depth sensor makes of the true scene depth: shadow holes where the
// projector's light cannot reach, disparity quantisation (steps growing with the square of the
// distance), noise partly shared by neighbouring pixels, ragged edges, readings lost by surface
// (dark fabric, glass, grazing angles), dead columns at the right edge, and no reading outside
// the working range.
#pragma once

#include <cstdint>

#include "Geometry.h"

namespace vroom {

constexpr float kBaselineMm = 75;  // projector to the right of the camera
constexpr int kDeadColumns = 3;    // rightmost columns of the unmirrored picture never read

// Chance out of 65536 that a surface of this colour, seen at this cosine between the ray and
// the surface normal, gives no reading in a frame: about 0.2 % for ordinary surfaces, 4 % for
// dark fabric, a third for glass, up to a quarter more at grazing angles.
uint16_t readingLoss(Rgb colour, bool glass, float cosIncidence);

// trueZ: kWidth*kHeight distances along the optical axis in mm (a huge value where nothing
// is hit); loss: readingLoss() per pixel. depth: the sensor's reading in mm, 0 = none.
// `frame` and `seed` pick the noise.
void senseDepth(const float* trueZ, const uint16_t* loss, uint16_t* depth, int frame, unsigned seed);

}  // namespace vroom
