// Fitting a device's picture into the module's 640x480 maps without distorting it: one scale for
// both axes (the largest that fits), centred, the rest padded with 0 (no reading / black);
// nearest neighbour, so no depth is ever invented between two surfaces. Plain C++, no OpenNI.
#pragma once

#include <cstdint>
#include <vector>

namespace bridge {

constexpr int kOutWidth = 640, kOutHeight = 480;

class Resampler {
public:
    // A source picture of width x height pixels.
    Resampler(int width, int height);

    int sourceWidth() const { return width_; }
    int sourceHeight() const { return height_; }
    // The part of the output the picture covers.
    int contentX() const { return contentX_; }
    int contentY() const { return contentY_; }
    int contentWidth() const { return contentWidth_; }
    int contentHeight() const { return contentHeight_; }

    // Depth: `source` rows `strideBytes` apart; each value divided by `divisor` (10 for 100 um
    // units), rounded; `mirror` flips left to right. Writes kOutWidth * kOutHeight values.
    void depth(const uint16_t* source, int strideBytes, int divisor, bool mirror, uint16_t* out) const;
    // RGB triples, likewise.
    void rgb(const uint8_t* source, int strideBytes, bool mirror, uint8_t* out) const;

    // The output's field of view (radians) for a source seen through `hfov` x `vfov`: the same
    // focal length scaled, so padding widens the angle and projections stay right.
    void fieldOfView(double hfov, double vfov, double& outHfov, double& outVfov) const;

private:
    int width_, height_;
    int contentX_, contentY_, contentWidth_, contentHeight_;
    std::vector<int> column_;  // per output column: source column, or -1 (padding)
    std::vector<int> row_;     // per output row: source row, or -1
};

}  // namespace bridge
