/*
 * Turns depths and tracker labels into 8-bit pictures and masks, pixel by pixel, over buffers the
 * caller owns and sizes for `count` elements. Nothing is kept between calls; the histogram table
 * is the caller's as well.
 */
#include "DepthConversion.h"

#include <algorithm>

namespace ofxdepthcamera {

void depthToGrayLinear(const uint16_t* depth, uint8_t* gray, size_t count) {
    for (size_t i = 0; i < count; ++i) gray[i] = linearGray(depth[i]);
}

void depthToGrayHistogram(const uint16_t* depth, uint8_t* gray, size_t count, float* histogram) {
    std::fill(histogram, histogram + kHistogramBins, 0.0f);
    unsigned int valid = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint16_t d = depth[i];
        if (d != 0 && d < kHistogramBins) {
            histogram[d] += 1;
            ++valid;
        }
    }
    // Running sums: each bin now counts the valid pixels at its depth or nearer.
    for (int k = 1; k < kHistogramBins; ++k) histogram[k] += histogram[k - 1];
    // Without a valid pixel this would divide by zero; the table stays 0.
    if (valid > 0) {
        for (int k = 1; k < kHistogramBins; ++k) {
            // With 1 of 4 valid pixels at this depth or nearer, the grey is 0.75 * 256 = 192. Bins
            // nearer than every reading hold 256, but no pixel looks them up.
            histogram[k] = static_cast<float>(static_cast<int>((1.0 - histogram[k] / valid) * 256.0));
        }
    }
    for (size_t i = 0; i < count; ++i) {
        const uint16_t d = depth[i];
        gray[i] = (d != 0 && d < kHistogramBins) ? static_cast<uint8_t>(static_cast<int>(histogram[d])) : 0;
    }
}

void labelsToUserMap(const uint16_t* labels, const uint16_t* depth, uint8_t* users, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        users[i] = depth[i] != 0 ? static_cast<uint8_t>(labels[i] & 0xFF) : 0;
    }
}

// The comparison is made in 32 bits, so an id above 255 matches nothing.
void userMask(const uint8_t* users, uint32_t id, uint8_t* mask, size_t count) {
    for (size_t i = 0; i < count; ++i) mask[i] = users[i] == id ? 255 : 0;
}

void userMasks(const uint8_t* users, const uint32_t* ids, uint8_t* const* masks, size_t userCount, size_t count) {
    // Block by block, so that the user map is read from memory once for all users while each
    // user's compare stays a plain loop that vectorises.
    constexpr size_t kBlock = 4096;
    for (size_t start = 0; start < count; start += kBlock) {
        // The last block may be short: 10000 pixels end at 4096, 8192 and 10000.
        const size_t end = std::min(count, start + kBlock);
        for (size_t k = 0; k < userCount; ++k) {
            uint8_t* mask = masks[k];
            // Without this test the cast below would turn 257 into 1 and give that user the mask
            // of user 1.
            if (ids[k] > 255) {  // never in a map of bytes
                std::fill(mask + start, mask + end, 0);
                continue;
            }
            const uint8_t id = static_cast<uint8_t>(ids[k]);
            for (size_t i = start; i < end; ++i) mask[i] = users[i] == id ? 255 : 0;
        }
    }
}

}  // namespace ofxdepthcamera
