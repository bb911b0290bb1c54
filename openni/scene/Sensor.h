// What a structured-light depth sensor makes of the true scene depth: shadow holes where the
// projector's light cannot reach, disparity quantisation (steps growing with the square of the
// distance), noise, ragged edges, and no reading outside the working range.
#pragma once

#include <cstdint>

namespace vroom {

constexpr float kBaselineMm = 75;  // projector to the right of the camera

// trueZ: kWidth*kHeight distances along the optical axis in mm (a huge value where nothing
// is hit). depth: the sensor's reading in mm, 0 = none. `frame` and `seed` pick the noise.
void senseDepth(const float* trueZ, uint16_t* depth, int frame, unsigned seed);

}  // namespace vroom
