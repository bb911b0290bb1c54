#pragma once
// A tiny synthetic depth scene for the tracker tests: a flat back wall with a little noise and
// upright boxes standing in for people.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

struct Box {
    int left, top, right, bottom;  // pixels, right and bottom exclusive
    uint16_t depth;                // mm; 0: a surface that never reads (dark cloth, a doorway into the dark)
};

class BoxRoom {
public:
    BoxRoom(int width, int height, uint16_t wallDepth = 3500) : width_(width), height_(height), wall_(wallDepth),
        depth_(static_cast<size_t>(width) * height) {}

    const uint16_t* render(const std::vector<Box>& boxes) {
        std::uniform_int_distribution<int> noise(-8, 8);
        std::uniform_int_distribution<int> perMille(0, 999);
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) depth_[y * width_ + x] = static_cast<uint16_t>(roomDepth(y) + noise(random_));
        for (const Box& b : boxes)
            for (int y = std::max(0, b.top); y < std::min(height_, b.bottom); ++y)
                for (int x = std::max(0, b.left); x < std::min(width_, b.right); ++x)
                    depth_[y * width_ + x] = b.depth ? static_cast<uint16_t>(b.depth + noise(random_)) : 0;
        if (lostPerMille > 0)
            for (uint16_t& d : depth_)
                if (perMille(random_) < lostPerMille) d = 0;
        if (floorNoiseMm > 0.0f) addFloorNoise(boxes);
        if (mirrored)
            for (int y = 0; y < height_; ++y) std::reverse(depth_.begin() + y * width_, depth_.begin() + (y + 1) * width_);
        return depth_.data();
    }

    // Depth of the empty room in row y: the wall, or the floor where it is nearer (level camera
    // cameraHeightMm above it, 58 degrees across).
    float roomDepth(int y) const {
        const float below = y + 0.5f - height_ / 2.0f;
        if (cameraHeightMm <= 0.0f || below <= 0.0f) return wall_;
        return std::min<float>(wall_, cameraHeightMm * focalLength() / below);
    }
    float focalLength() const { return width_ / (2.0f * std::tan(0.5062f)); }

    float cameraHeightMm = 0.0f;  // 0: no floor, the wall fills the picture
    // A floor seen at a grazing angle reads badly: normal noise of this deviation (mm) and this
    // many readings lost out of a thousand, where no box stands on it.
    float floorNoiseMm = 0.0f;
    int floorLossPerMille = 0;
    int lostPerMille = 0;   // readings lost at random each frame (dark clothes lose about 40)
    bool mirrored = false;  // left and right swapped

    const uint16_t* lastFrame() const { return depth_.data(); }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    void addFloorNoise(const std::vector<Box>& boxes) {
        std::normal_distribution<float> noise(0.0f, floorNoiseMm);
        std::uniform_int_distribution<int> perMille(0, 999);
        for (int y = 0; y < height_; ++y) {
            if (roomDepth(y) >= wall_) continue;
            for (int x = 0; x < width_; ++x) {
                const bool covered = std::any_of(boxes.begin(), boxes.end(), [&](const Box& b) {
                    return x >= b.left && x < b.right && y >= b.top && y < b.bottom;
                });
                uint16_t& d = depth_[y * width_ + x];
                if (covered || !d) continue;
                d = perMille(random_) < floorLossPerMille ? 0 : static_cast<uint16_t>(std::max(1.0f, d + noise(random_)));
            }
        }
    }

    int width_, height_;
    uint16_t wall_;
    std::vector<uint16_t> depth_;
    std::mt19937 random_{7};
};

// A person-sized box (about 0.5 m x 1.7 m at 2.5 m on a 640 x 480 picture) whose left edge is at x.
inline Box personAt(int x, uint16_t depth = 2500, int width = 110, int top = 60, int bottom = 420) {
    return Box{x, top, x + width, bottom, depth};
}
