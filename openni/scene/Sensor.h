// What a structured-light depth sensor makes of the true scene depth, calibrated against a real
// camera of that kind (figures in openni/README.md): shadow holes where the projector's light
// cannot reach; disparity read in coarse levels whose spacing grows with the square of the
// distance (about 15-25 cm at 4-5 m); a fixed error per pixel that sets where in its level each
// pixel sits; noise that drifts slowly and is shared by neighbours, so a pixel sits on a level
// for many frames and then hops; more noise and lost readings where a surface is seen at a
// grazing angle; ragged edges; readings lost by surface (dark furniture never reads); dead
// columns at the right edge; no reading outside the working range.
#pragma once

#include <cstdint>
#include <vector>

#include "Geometry.h"

namespace scene {

constexpr float kBaselineMm = 75;  // projector to the right of the camera
constexpr int kDeadColumns = 3;    // rightmost columns of the unmirrored picture never read

// What a surface is made of, for how well it reads.
enum class Material : uint8_t { Plain, Glass, Furniture };

// How well a surface reads, packed in 16 bits per pixel. Bits 0-11: chance out of 4096 that the
// pixel gives no reading in a frame, kNeverReads for none ever. Bits 12-15: g, the drifting
// part of the disparity noise is (1 + 2 g) times that of a surface seen square on.
constexpr uint16_t kNeverReads = 0xfff;
constexpr int kNoiseGainShift = 12;

// A surface of this colour and material seen at this cosine between the ray and the surface
// normal: ordinary surfaces lose 0.2 % of their readings a frame, dark clothes, hair and shoes
// 4 %, the glass over the picture a third, dark furniture (black plastic, dark upholstery) all.
// At grazing angles the pattern smears: at a cosine of 0.27 (a floor 3.6 m away seen from 1 m
// up) a sixth of the readings are lost and the drifting noise is 21 times larger; below 0.17
// nothing reads.
uint16_t surfaceReading(Rgb colour, Material material, float cosIncidence);

// trueZ: kWidth*kHeight distances along the optical axis in mm (a huge value where nothing
// is hit); surface: surfaceReading() per pixel. depth: the sensor's reading in mm, 0 = none.
// `frame` and `seed` pick the noise; the same frame and seed give the same depth everywhere.
void senseDepth(const float* trueZ, const uint16_t* surface, uint16_t* depth, int frame, unsigned seed);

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
    void sense(const float* trueZ, const uint16_t* surface, const Span* changed, uint16_t* depth, int frame,
               unsigned seed) const;

private:
    std::vector<float> disparity_;      // true disparity, pixels
    std::vector<uint8_t> flags_;        // per pixel: never read, on a ragged edge
    std::vector<float> leftmostAfter_;  // per row, kWidth + 1: the shadow scan's state after column x
};

}  // namespace scene
