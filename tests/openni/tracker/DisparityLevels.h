#pragma once
// What a structured-light camera makes of a depth picture: readings sit on disparity levels
// whose spacing grows with the square of the distance (18 cm at 4.7 m), and patches of the
// picture hop to another level for a few frames now and then (long flat runs, then jumps), as
// a real camera's far wall does, and its floor seen at a grazing angle more wildly.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

class DisparityLevels {
public:
    // `hopChance`: chance a frame that a calm patch hops, by 1 to `maxHop` levels either way;
    // `returnChance`: chance a frame that a hopped patch returns (mean run 1 / returnChance).
    DisparityLevels(int width, int height, float hopChance = 0.015f, float returnChance = 0.25f, int patch = 8,
                    int maxHop = 1)
        : width_(width), patch_(patch), columns_((width + patch - 1) / patch),
          offsets_(static_cast<size_t>(columns_) * ((height + patch - 1) / patch), 0),
          hopChance_(hopChance), returnChance_(returnChance), hop_(1, maxHop) {}

    // Level spacing at a depth, mm.
    static float spacingMm(float depthMm) { return kSpacingPerSquareMetre * depthMm * depthMm * 1e-6f; }

    // Quantises every reading to its level, shifted by its patch's current hop; the hops move on
    // one frame.
    void apply(uint16_t* depth, int pixels) {
        for (int8_t& offset : offsets_) {
            if (offset == 0 && chance(random_) < hopChance_) {
                const int levels = hop_(random_);
                offset = static_cast<int8_t>(chance(random_) < 0.5f ? -levels : levels);
            }
            else if (offset != 0 && chance(random_) < returnChance_) offset = 0;
        }
        for (int i = 0; i < pixels; ++i) {
            if (!depth[i]) continue;
            const float step = spacingMm(depth[i]);
            const int8_t offset = offsets_[(i / width_ / patch_) * columns_ + (i % width_) / patch_];
            const float level = std::round(depth[i] / step) + offset;
            depth[i] = static_cast<uint16_t>(std::clamp(level * step, 1.0f, 65535.0f));
        }
    }

private:
    static constexpr float kSpacingPerSquareMetre = 8.15f;  // mm per m^2: 180 mm at 4.7 m
    int width_, patch_, columns_;
    std::vector<int8_t> offsets_;  // per patch: -1, 0 or +1 level
    float hopChance_, returnChance_;
    std::mt19937 random_{11};
    std::uniform_int_distribution<int> hop_;
    std::uniform_real_distribution<float> chance{0.0f, 1.0f};
};
