// What a structured-light depth sensor makes of the true scene depth: shadow holes where the
// projector's light cannot reach, disparity quantisation (steps growing with the square of the
// distance), noise partly shared by neighbouring pixels, ragged edges, readings lost by surface
// (dark fabric, glass, grazing angles), dead columns at the right edge, and no reading outside
// the working range.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Geometry.h"

namespace vroom {

constexpr float kBaselineMm = 75;  // projector to the right of the camera
constexpr int kDeadColumns = 3;    // rightmost columns of the unmirrored picture never read

// Chance out of 65536 that a surface of this colour, seen at this cosine between the ray and
// the surface normal, gives no reading in a frame: about 0.2 % for ordinary surfaces, 4 % for
// dark fabric, a third for glass, up to a quarter more at grazing angles.
inline uint16_t readingLoss(Rgb colour, bool glass, float cosIncidence) {
    float loss = 0.002f;
    if (glass) {
        loss = 0.33f;
    } else if (0.3f * colour.r + 0.59f * colour.g + 0.11f * colour.b < 64) {
        loss = 0.04f;  // dark fabric, hair, shoes: little of the pattern comes back
    }
    constexpr float kGrazing = 0.2f;  // below this cosine the pattern smears
    const float c = std::fabs(cosIncidence);
    if (c < kGrazing) loss += 0.25f * (1 - c / kGrazing) * (1 - c / kGrazing);
    return static_cast<uint16_t>(std::min(65535.0f, loss * 65536));
}

// trueZ: kWidth*kHeight distances along the optical axis in mm (a huge value where nothing
// is hit); loss: readingLoss() per pixel. depth: the sensor's reading in mm, 0 = none.
// `frame` and `seed` pick the noise.
void senseDepth(const float* trueZ, const uint16_t* loss, uint16_t* depth, int frame, unsigned seed);

// Columns [x0, x1) of one row; empty when x0 >= x1.
struct Span {
    int x0 = 0, x1 = 0;
};

// The same sensor over a scene that is mostly one static picture: what depends only on the
// true scene (disparity, shadows, ragged edges) is worked out once for the static picture, and
// a frame works it out again only where its scene differs. Gives exactly senseDepth()'s values.
class StaticSensor {
public:
    // The static picture, as for senseDepth().
    explicit StaticSensor(const float* trueZ);

    // As senseDepth(), with trueZ equal to the static picture's outside `changed` (kHeight
    // spans, one per row). Measures eight pixels at a time where the processor has AVX2.
    void sense(const float* trueZ, const uint16_t* loss, const Span* changed, uint16_t* depth, int frame,
               unsigned seed) const;

private:
    std::vector<float> disparity_;     // true disparity, pixels
    std::vector<uint8_t> flags_;       // per pixel: never read, on a ragged edge
    std::vector<float> leftmostAfter_; // per row, kWidth + 1: the shadow scan's state after column x
};

}  // namespace vroom
