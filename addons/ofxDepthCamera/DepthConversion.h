#pragma once
// The per-frame conversions of the camera's maps, as plain functions over buffers so they
// run and are tested without a camera. Depths are in millimetres; 0 means no reading.

#include <cstddef>
#include <cstdint>

namespace ofxdepthcamera {

// Depths from 0 to 9999 mm each have a bin in the histogram table.
constexpr int kHistogramBins = 10000;

// Near is bright, far is dark: grey = 255 - ((d * 255) >> 13), kept to 8 bits, 0 for d = 0.
// Wraps from 8225 mm on (8225 gives 255 again), as the debug view shows it.
inline uint8_t linearGray(uint16_t depth) {
    // A select rather than an early return, and inline, so that the loop over a frame vectorises.
    const uint8_t gray = static_cast<uint8_t>(255 - ((static_cast<int32_t>(depth) * 255) >> 13));
    return depth != 0 ? gray : 0;
}
void depthToGrayLinear(const uint16_t* depth, uint8_t* gray, size_t count);

// Histogram equalisation: grey = floor(256 * (1 - share of valid pixels at depth <= d)).
// Depths beyond the table (10000 mm and more) count as no reading: grey 0, not counted.
// `histogram` holds kHistogramBins floats and is left holding the mapping.
void depthToGrayHistogram(const uint16_t* depth, uint8_t* gray, size_t count, float* histogram);

// User map: the low 8 bits of each label where there is a depth reading, else 0.
void labelsToUserMap(const uint16_t* labels, const uint16_t* depth, uint8_t* users, size_t count);

// Player mask: 255 where the user map holds `id`, else 0.
void userMask(const uint8_t* users, uint32_t id, uint8_t* mask, size_t count);
// The masks of `userCount` users in one pass over the user map: masks[k] is userMask of ids[k].
void userMasks(const uint8_t* users, const uint32_t* ids, uint8_t* const* masks, size_t userCount, size_t count);

}  // namespace ofxdepthcamera
