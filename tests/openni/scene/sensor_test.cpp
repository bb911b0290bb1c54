// The sensor over a static picture with things in front of it reads exactly what the sensor
// reads of the whole frame worked out afresh: shadows that reach past the changed columns,
// ragged edges beside them, rows changed at the picture's borders or from end to end.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "Sensor.h"
#include "VirtualRoom.h"

namespace {

using scene::kHeight;
using scene::kWidth;
constexpr int kPixels = kWidth * kHeight;

// A room-like static picture: a floor rising to a back wall, a doorway with nothing in range,
// a cabinet and a pole standing out, a strip where nothing is hit at all.
std::vector<float> staticPicture() {
    std::vector<float> z(kPixels);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            float d = y > 300 ? 4800.0f - 9.0f * (y - 300) : 4800.0f + 0.3f * x;
            if (x > 420 && x < 500 && y < 330) d = 9500;     // beyond the range
            if (x > 60 && x < 140 && y > 150 && y < 320) d = 4300;
            if (x >= 560 && x < 572 && y >= 100 && y < 300) d = 1500;  // a pole, its shadow 20 columns wide
            if (y < 6) d = 1e9f;                               // nothing there
            z[y * kWidth + x] = d;
        }
    }
    return z;
}

struct Change {
    int x0, y0, x1, y1;
    float z;
};

TEST(StaticSensor, ReadsWhatTheWholeFrameReads) {
    const std::vector<float> still = staticPicture();
    const scene::StaticSensor sensor(still.data());
    std::mt19937 random(7);
    std::vector<uint16_t> lossStill(kPixels);
    for (auto& l : lossStill) l = static_cast<uint16_t>(random() % 3 ? 131 : random() % 20000);

    // Each frame: a table row's things pasted over the static picture.
    const std::vector<std::vector<Change>> frames = {
        {},                                                   // nothing moves
        {{300, 100, 360, 400, 2500}},                          // one person
        {{0, 50, 40, 470, 1200}, {600, 50, kWidth, 470, 900}},  // at both borders
        {{0, 200, kWidth, 210, 3000}},                         // whole rows
        {{200, 100, 230, 380, 600}, {250, 90, 330, 420, 2800}, {120, 150, 200, 300, 3300}},  // near, long shadow
        {{310, 0, 330, kHeight, 4790}},                        // almost the wall: the shadow ends at once
        {{400, 100, 440, 200, 7000}, {0, 400, 30, 420, 7000}},  // farther than the wall: no shadow at all
        {{540, 100, 548, 300, 6000}},  // farther, in the pole's shadow: only the lit edge beside it changes
    };
    int frameIndex = 0;
    for (const auto& changes : frames) {
        for (unsigned seed : {1u, 2u}) {
            std::vector<float> z = still;
            std::vector<uint16_t> loss = lossStill;
            std::vector<scene::Span> spans(kHeight);
            for (const Change& c : changes) {
                for (int y = c.y0; y < c.y1; ++y) {
                    for (int x = c.x0; x < c.x1; ++x) {
                        // Rounded, bumpy things: depth varies so edges and shadows vary along them.
                        z[y * kWidth + x] = c.z + 40.0f * static_cast<float>((x * 7 + y * 3) % 11);
                        loss[y * kWidth + x] = static_cast<uint16_t>(random() % 4000);
                    }
                    scene::Span& s = spans[y];
                    s = s.x0 < s.x1 ? scene::Span{std::min(s.x0, c.x0), std::max(s.x1, c.x1)} : scene::Span{c.x0, c.x1};
                }
            }
            std::vector<uint16_t> fresh(kPixels), fast(kPixels);
            scene::senseDepth(z.data(), loss.data(), fresh.data(), frameIndex, seed);
            sensor.sense(z.data(), loss.data(), spans.data(), fast.data(), frameIndex, seed);
            int differ = 0;
            for (int i = 0; i < kPixels; ++i) differ += fresh[i] != fast[i];
            EXPECT_EQ(differ, 0) << "frame " << frameIndex << " seed " << seed;
            // The frame is a real one: readings, holes, and shadow beside near things.
            const int holes = static_cast<int>(std::count(fresh.begin(), fresh.end(), 0));
            EXPECT_GT(holes, kWidth * 6);
            EXPECT_LT(holes, kPixels / 2);
        }
        ++frameIndex;
    }
}

}  // namespace
