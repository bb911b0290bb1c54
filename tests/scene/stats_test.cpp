// The --stats line: what a minute of frames adds up to, and when the line is due.

#include "SceneStats.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// A minute at 60 frames a second from t0, a camera frame on every other one with latencies
// 10, 11, ... and a tracker time of 3 or 4 ms.
void feedMinute(SceneStats& stats, std::int64_t t0, std::size_t users) {
    for (int frame = 0; frame < 3600; ++frame) {
        stats.frameDrawn(t0 + frame * 1000 / 60);
        if (frame % 2 == 0) {
            stats.users(frame == 100 ? users : 1);
            stats.cameraFrame(10.0 + frame / 2 % 100, frame % 4 == 0 ? 3.0 : 4.0);
        }
    }
}

TEST(SceneStats, OneLineAMinuteWithTheMinutesFigures) {
    SceneStats stats;
    feedMinute(stats, 1000, 3);
    EXPECT_FALSE(stats.lineDue(60999 - 1, 0).has_value()) << "not before the minute is over";
    const std::optional<std::string> line = stats.lineDue(61000, 2);
    ASSERT_TRUE(line.has_value());
    // 1800 camera frames, latencies 10..109 eighteen times over: median 59.5, p99 108.
    EXPECT_EQ(*line, "Stats: 3600 frames drawn, 1800 camera frames, latency median 59.5 ms p99 108.0 ms, "
                     "tracker 3.5 ms, users 3, reconnects 2");
    EXPECT_FALSE(stats.lineDue(61001, 2).has_value()) << "one line a minute";

    // The next minute counts afresh, reconnects too, from where the first one ended.
    stats.frameDrawn(61010);
    stats.users(0);
    EXPECT_FALSE(stats.lineDue(120999, 3).has_value());
    EXPECT_EQ(stats.lineDue(121000, 3).value_or(""),
              "Stats: 1 frames drawn, 0 camera frames, latency median - p99 -, tracker -, users 0, reconnects 1");
}

TEST(SceneStats, NothingUntilTheFirstFrameAndNoBurstAfterAStall) {
    SceneStats stats;
    EXPECT_FALSE(stats.lineDue(500000, 0).has_value()) << "no frame drawn yet";
    stats.frameDrawn(500000);
    EXPECT_FALSE(stats.lineDue(559999, 0).has_value());
    // The loop stalled for five minutes: one line, and the next minute starts now.
    ASSERT_TRUE(stats.lineDue(860000, 0).has_value());
    stats.frameDrawn(860001);
    EXPECT_FALSE(stats.lineDue(919999, 0).has_value());
    EXPECT_TRUE(stats.lineDue(920000, 0).has_value());
}

}  // namespace
