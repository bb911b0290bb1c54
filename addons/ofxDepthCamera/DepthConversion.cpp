#include "DepthConversion.h"

#include <algorithm>

namespace depthconv {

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
    for (int k = 1; k < kHistogramBins; ++k) histogram[k] += histogram[k - 1];
    if (valid > 0) {
        for (int k = 1; k < kHistogramBins; ++k) {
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

void userMask(const uint8_t* users, uint32_t id, uint8_t* mask, size_t count) {
    for (size_t i = 0; i < count; ++i) mask[i] = users[i] == id ? 255 : 0;
}

void userMasks(const uint8_t* users, const uint32_t* ids, uint8_t* const* masks, size_t userCount, size_t count) {
    if (userCount == 0) return;
    // Each pixel's user map byte goes to a slot (0 = none of these users); the mask bytes then
    // come from that slot, so the map is read once for all users.
    uint8_t slotOf[256] = {};
    for (size_t k = 0; k < userCount; ++k) {
        if (k < 255 && ids[k] >= 1 && ids[k] <= 255 && slotOf[ids[k]] == 0) slotOf[ids[k]] = static_cast<uint8_t>(k + 1);
    }
    for (size_t i = 0; i < count; ++i) {
        const uint8_t slot = slotOf[users[i]];
        for (size_t k = 0; k < userCount; ++k) masks[k][i] = slot == k + 1 ? 255 : 0;
    }
    // An id outside a byte, or one given twice, has no slot of its own: its own pass.
    for (size_t k = 0; k < userCount; ++k) {
        if (ids[k] < 1 || ids[k] > 255 || slotOf[ids[k]] != k + 1) userMask(users, ids[k], masks[k], count);
    }
}

}  // namespace depthconv
