/*
 * Places a source picture in the fixed-size output through lookup tables. The constructor works
 * out the content rectangle and fills column_ and row_ once; depth and rgb only read them, so both
 * put pixels in the same places. fieldOfView scales by the same content size, which keeps its
 * angles in step with the picture.
 */
#include "Resampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace bridge {

Resampler::Resampler(int width, int height) : width_(width), height_(height) {
    // The larger scale that fits: compare kOutWidth / width with kOutHeight / height exactly.
    if (static_cast<long>(kOutWidth) * height <= static_cast<long>(kOutHeight) * width) {
        // Width is the limit here: 1280x720 compares 460800 with 614400, fills all 640 columns and
        // gets 360 rows, with 60 rows of padding above and below.
        contentWidth_ = kOutWidth;
        contentHeight_ = static_cast<int>((static_cast<long>(height) * kOutWidth + width / 2) / width);
    } else {
        contentHeight_ = kOutHeight;
        contentWidth_ = static_cast<int>((static_cast<long>(width) * kOutHeight + height / 2) / height);
    }
    contentWidth_ = std::min(contentWidth_, kOutWidth);
    contentHeight_ = std::min(contentHeight_, kOutHeight);
    contentX_ = (kOutWidth - contentWidth_) / 2;
    contentY_ = (kOutHeight - contentHeight_) / 2;
    column_.assign(kOutWidth, -1);
    row_.assign(kOutHeight, -1);
    // Rounding down keeps the index below the source width; a 320-wide source gives each of its
    // columns to two output columns.
    for (int x = 0; x < contentWidth_; ++x)
        column_[contentX_ + x] = static_cast<int>(static_cast<long>(x) * width / contentWidth_);
    for (int y = 0; y < contentHeight_; ++y)
        row_[contentY_ + y] = static_cast<int>(static_cast<long>(y) * height / contentHeight_);
}

void Resampler::depth(const uint16_t* source, int strideBytes, int divisor, bool mirror, uint16_t* out) const {
    // Rows are stepped in bytes because the stride may include padding after the pixels.
    const auto* bytes = reinterpret_cast<const uint8_t*>(source);
    for (int y = 0; y < kOutHeight; ++y) {
        uint16_t* line = out + y * kOutWidth;
        if (row_[y] < 0) {
            std::memset(line, 0, kOutWidth * sizeof(uint16_t));
            continue;
        }
        const auto* in = reinterpret_cast<const uint16_t*>(bytes + static_cast<long>(row_[y]) * strideBytes);
        for (int x = 0; x < kOutWidth; ++x) {
            // Mirroring flips the lookup, not the data, so padding columns flip along with the
            // picture.
            const int sx = column_[mirror ? kOutWidth - 1 - x : x];
            if (sx < 0) {
                line[x] = 0;
            } else if (divisor == 1) {
                line[x] = in[sx];
            } else {
                // Adding half the divisor rounds to nearest: with 10, 12345 becomes 1235, while 0
                // stays 0, still no reading.
                line[x] = static_cast<uint16_t>((in[sx] + divisor / 2) / divisor);
            }
        }
    }
}

void Resampler::rgb(const uint8_t* source, int strideBytes, bool mirror, uint8_t* out) const {
    for (int y = 0; y < kOutHeight; ++y) {
        uint8_t* line = out + y * kOutWidth * 3;
        if (row_[y] < 0) {
            std::memset(line, 0, kOutWidth * 3);
            continue;
        }
        const uint8_t* in = source + static_cast<long>(row_[y]) * strideBytes;
        for (int x = 0; x < kOutWidth; ++x) {
            const int sx = column_[mirror ? kOutWidth - 1 - x : x];
            for (int c = 0; c < 3; ++c) line[x * 3 + c] = sx < 0 ? 0 : in[sx * 3 + c];
        }
    }
}

void Resampler::fieldOfView(double hfov, double vfov, double& outHfov, double& outVfov) const {
    // Focal lengths in output pixels: the source's, times the scale.
    const double fx = width_ / (2 * std::tan(hfov / 2)) * contentWidth_ / width_;
    // For 1280x720 the content is 360 rows of 480, so the tangent of half the vertical angle grows
    // by 4/3 and the horizontal angle is unchanged.
    const double fy = height_ / (2 * std::tan(vfov / 2)) * contentHeight_ / height_;
    outHfov = 2 * std::atan(kOutWidth / (2 * fx));
    outVfov = 2 * std::atan(kOutHeight / (2 * fy));
}

}  // namespace bridge
