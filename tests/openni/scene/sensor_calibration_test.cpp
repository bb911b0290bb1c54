// The sensor model behaves as a real structured-light camera was measured to (figures in
// openni/README.md), on small fixtures through the sensor alone: disparity levels whose spacing
// grows with the square of the distance, still walls that sit on a level and hop now and then,
// floors seen at grazing angles that lose readings and flicker, and surfaces that never read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "Sensor.h"
#include "SensorFigures.h"
#include "VirtualRoom.h"

namespace {

using scene::kHeight;
using scene::kWidth;
constexpr int kPixels = kWidth * kHeight;
const scene::Rgb kWallColour{0xd8, 0xcd, 0xb8};

// `frames` frames of one surface filling the picture at depth z(x) mm.
template <class Depth>
std::vector<std::vector<uint16_t>> senseFrames(Depth z, uint16_t surface, int frames, unsigned seed = 1) {
    std::vector<float> trueZ(kPixels);
    for (int i = 0; i < kPixels; ++i) trueZ[i] = z(i % kWidth);
    const std::vector<uint16_t> surfaces(kPixels, surface);
    std::vector<std::vector<uint16_t>> out(frames, std::vector<uint16_t>(kPixels));
    for (int t = 0; t < frames; ++t) scene::senseDepth(trueZ.data(), surfaces.data(), out[t].data(), t, seed);
    return out;
}

// The middle of the picture, clear of the dead columns at the right edge.
std::vector<int> middle() {
    std::vector<int> pixels;
    for (int y = 40; y < kHeight - 40; ++y)
        for (int x = 40; x < kWidth - 40; ++x) pixels.push_back(y * kWidth + x);
    return pixels;
}

// Levels 15-25 cm apart at 4-5 m, spacing proportional to the distance squared.
TEST(SensorModel, LevelSpacingGrowsWithTheSquareOfTheDistance) {
    struct Case {
        float mm, lowest, highest;  // expected spacing between neighbouring levels, mm
    };
    const Case cases[] = {{1500, 18, 24}, {2500, 50, 66}, {3800, 120, 150}, {4700, 180, 230}, {6000, 300, 370}};
    for (const Case& c : cases) {
        // A wall turned a little, so its pixels cover many levels around c.mm.
        const auto frames = senseFrames([&](int x) { return c.mm * (0.8f + 0.4f * x / kWidth); },
                                        scene::surfaceReading(kWallColour, scene::Material::Plain, 1), 3);
        std::set<int> levels;
        for (const auto& f : frames) levels.insert(f.begin(), f.end());
        std::vector<int> gaps;
        int previous = 0;
        for (int v : levels) {
            if (v >= c.mm * 0.9f && v <= c.mm * 1.1f && previous > 0) gaps.push_back(v - previous);
            if (v > 0) previous = v;
        }
        ASSERT_GE(gaps.size(), 2u) << c.mm;
        std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
        const int spacing = gaps[gaps.size() / 2];
        EXPECT_GE(spacing, c.lowest) << c.mm << " mm";
        EXPECT_LE(spacing, c.highest) << c.mm << " mm";
        const double perSquareMetre = spacing / (c.mm * c.mm / 1e6);
        EXPECT_NEAR(perSquareMetre, 9.3, 1.0) << c.mm << " mm";  // mm of level spacing per m^2
    }
}

// A still wall square to the camera: most pixels keep one level for the whole run, some hop
// to the next level and back; a hop is a whole level, and a pixel that hops stays a while.
TEST(SensorModel, StillWallSitsOnALevelAndHops) {
    struct Case {
        float mm;
        float spreadP90Low, spreadP90High;  // mm
        float jumpLow, jumpHigh;            // 99th percentile of frame-to-frame jumps, mm
    };
    // Real camera: median spread 21 and 0 mm, 90th percentile 63 and 46 mm, jumps 164 and 182 mm.
    const Case cases[] = {{3800, 25, 90, 110, 280}, {4700, 30, 120, 160, 420}};
    for (const Case& c : cases) {
        const auto frames =
            senseFrames([&](int) { return c.mm; }, scene::surfaceReading(kWallColour, scene::Material::Plain, 1), 100);
        const std::vector<int> pixels = middle();
        const scene::SurfaceFigures f = scene::measureSurface(frames, pixels);
        EXPECT_LT(f.lostShare, 0.01) << c.mm;
        EXPECT_LE(f.spreadMedian, 25) << c.mm;
        EXPECT_GE(f.spreadP90, c.spreadP90Low) << c.mm;
        EXPECT_LE(f.spreadP90, c.spreadP90High) << c.mm;
        EXPECT_GE(f.jumpP99, c.jumpLow) << c.mm;
        EXPECT_LE(f.jumpP99, c.jumpHigh) << c.mm;

        // Runs: a pixel that changes level holds each level for several frames on average.
        long changes = 0, framesOfChangingPixels = 0;
        for (int i : pixels) {
            int n = 0;
            for (size_t t = 1; t < frames.size(); ++t) n += frames[t][i] && frames[t - 1][i] && frames[t][i] != frames[t - 1][i];
            if (n == 0) continue;
            changes += n;
            framesOfChangingPixels += static_cast<long>(frames.size());
        }
        ASSERT_GT(changes, 0) << c.mm;
        EXPECT_GE(static_cast<double>(framesOfChangingPixels) / changes, 4) << c.mm << " mm: frames per level";
    }
}

// Losses and flicker by surface and angle: a real floor loses 3 % at 2.3 m and a fifth at 3.6 m
// (seen from about 1 m up), dark office chairs never read, dark clothes mostly do.
TEST(SensorModel, LossesBySurfaceAndAngle) {
    struct Case {
        std::string name;
        scene::Rgb colour;
        scene::Material material;
        float cosIncidence, mm;
        double lostLow, lostHigh;        // share of readings, 0..1
        double spreadLow, spreadHigh;    // median spread, mm
    };
    const scene::Rgb board{0x9a, 0x70, 0x48}, darkCloth{0x2b, 0x2b, 0x33}, chair{0x1c, 0x1c, 0x20};
    const Case cases[] = {
        {"wall square on", kWallColour, scene::Material::Plain, 1, 3800, 0, 0.01, 0, 25},
        {"floor near", board, scene::Material::Plain, 0.40f, 2300, 0.015, 0.06, 0, 25},
        {"floor grazing", board, scene::Material::Plain, 0.27f, 3600, 0.15, 0.28, 50, 200},
        {"floor beyond any reading", board, scene::Material::Plain, 0.1f, 5000, 1, 1, NAN, NAN},
        {"dark clothes", darkCloth, scene::Material::Plain, 0.9f, 3000, 0.02, 0.08, 0, 25},
        {"dark office chair", chair, scene::Material::Furniture, 0.9f, 3000, 1, 1, NAN, NAN},
        {"light furniture", board, scene::Material::Furniture, 0.9f, 3000, 0, 0.01, 0, 25},
        {"glass", kWallColour, scene::Material::Glass, 0.9f, 4900, 0.25, 0.4, 0, 150},
    };
    for (const Case& c : cases) {
        const auto frames =
            senseFrames([&](int) { return c.mm; }, scene::surfaceReading(c.colour, c.material, c.cosIncidence), 40);
        const scene::SurfaceFigures f = scene::measureSurface(frames, middle());
        EXPECT_GE(f.lostShare, c.lostLow) << c.name;
        EXPECT_LE(f.lostShare, c.lostHigh) << c.name;
        if (std::isnan(c.spreadLow)) continue;  // nothing read to spread
        EXPECT_GE(f.spreadMedian, c.spreadLow) << c.name;
        EXPECT_LE(f.spreadMedian, c.spreadHigh) << c.name;
    }
}

// The noise drifts: the same frame and seed give the same picture, and neighbouring frames
// differ in less than half as many pixels as frames a second apart.
TEST(SensorModel, NoiseDriftsOverFrames) {
    const uint16_t wall = scene::surfaceReading(kWallColour, scene::Material::Plain, 1);
    const auto a = senseFrames([](int) { return 4700.0f; }, wall, 40);
    const auto again = senseFrames([](int) { return 4700.0f; }, wall, 40);
    EXPECT_EQ(a, again);
    auto differing = [&](int s, int t) {
        int n = 0;
        for (int i : middle()) n += a[s][i] != a[t][i];
        return n;
    };
    EXPECT_LT(differing(20, 21) * 2, differing(5, 35));
}

}  // namespace
