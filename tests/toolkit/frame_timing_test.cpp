// The frame loop's limiter and measured rate, fed with chosen times.

#include "ofFrameTiming.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {
TEST(FrameTiming, PeriodIsWholeMillisecondsOfTheTargetRate) {
    struct Case { float fps; int period; };
    for (Case c : {Case{60, 16}, Case{30, 33}, Case{1000, 1}, Case{7, 142}}) {
        ofFrameTiming timing;
        timing.setTargetRate(c.fps);
        EXPECT_EQ(timing.periodMillis(), c.period) << c.fps;
        EXPECT_TRUE(timing.limiterOn());
        EXPECT_EQ(timing.rate(), c.fps);
    }
}

TEST(FrameTiming, LimiterSleepsTheRestOfThePeriodSinceThePreviousTurn) {
    ofFrameTiming timing;
    timing.setTargetRate(60);
    timing.endSleep(1000);
    struct Case { int now; int sleep; };
    for (Case c : {Case{1000, 16}, Case{1005, 11}, Case{1016, 0}, Case{1017, 0}, Case{1400, 0}}) {
        EXPECT_EQ(timing.sleepBeforeUpdate(c.now, true), c.sleep) << c.now;
    }
}

TEST(FrameTiming, LimiterWaitsForTheFirstFrameAndCanBeSwitchedOff) {
    ofFrameTiming timing;
    EXPECT_FALSE(timing.limiterOn());
    EXPECT_EQ(timing.sleepBeforeUpdate(0, true), 0);   // off until a rate is set
    timing.setTargetRate(60);
    EXPECT_EQ(timing.sleepBeforeUpdate(0, false), 0);  // nothing drawn yet
    EXPECT_EQ(timing.sleepBeforeUpdate(0, true), 16);
    timing.setTargetRate(0);
    EXPECT_FALSE(timing.limiterOn());
    EXPECT_EQ(timing.sleepBeforeUpdate(0, true), 0);
    EXPECT_EQ(timing.rate(), 60.0f);   // switching off leaves the measured rate alone
}

TEST(FrameTiming, RateMovesATenthOfTheWayToEachNewFrame) {
    ofFrameTiming timing;
    timing.setTargetRate(60);
    // The first measurement spans everything since the clock was reset: a 2 s setup.
    timing.endSleep(2000);
    float expected = 0.9f * 60.0f + 0.1f * (1.0f / 2.0f);
    EXPECT_FLOAT_EQ(timing.rate(), expected);
    EXPECT_DOUBLE_EQ(timing.lastFrameSeconds(), 2.0);
    for (int now = 2016; now <= 2016 * 3; now += 16) {
        expected = 0.9f * expected + 0.1f * 62.5f;   // 1 / 0.016 s
        timing.endSleep(now);
        EXPECT_FLOAT_EQ(timing.rate(), expected) << now;
    }
    EXPECT_GT(timing.rate(), 62.0f);   // climbed back towards 62.5
    EXPECT_LE(timing.rate(), 62.5f + 0.01f);
}

TEST(FrameTiming, ATurnInTheSameMillisecondLeavesTheRateAlone) {
    ofFrameTiming timing;
    timing.setTargetRate(60);
    timing.endSleep(500);
    float before = timing.rate();
    timing.endSleep(500);
    EXPECT_EQ(timing.rate(), before);
    EXPECT_EQ(timing.lastFrameSeconds(), 0.0);
}
}  // namespace

// An unattended screen runs for weeks. The loop is simulated frame by frame on a clock that
// is only a number, so a week passes in well under a second.
namespace longrun {
constexpr std::int64_t kDay = 24LL * 60 * 60 * 1000;

struct Loop {
    ofFrameTiming timing;
    std::int64_t now = 0;   // milliseconds since the clock was reset

    // One idle turn: the limiter's sleep, the measurement, then `workMillis` of update and
    // draw before the next turn.
    void turn(int workMillis) {
        now += timing.sleepBeforeUpdate(now, true);
        timing.endSleep(now);
        now += workMillis;
    }
};

TEST(FrameTimingOverAWeek, LimitedLoopKeepsItsPeriodAndItsRateEveryDay) {
    Loop loop;
    loop.timing.setTargetRate(60);
    for (int day = 1; day <= 7; ++day) {
        while (loop.now < day * kDay) loop.turn(5);
        SCOPED_TRACE("day " + std::to_string(day));
        EXPECT_NEAR(loop.timing.rate(), 62.5f, 0.01f);   // 16 ms apart
        EXPECT_DOUBLE_EQ(loop.timing.lastFrameSeconds(), 0.016);
        EXPECT_EQ(loop.timing.sleepBeforeUpdate(loop.now, true), 11);
    }
}

// Turns a true 60 per second apart (16 or 17 whole milliseconds), the limiter off.
TEST(FrameTimingOverAWeek, TrueSixtyFramesASecondReadSixtyAtAnyAge) {
    struct Case { std::int64_t start; const char* what; };
    const Case cases[] = {
        {0, "from the start, a week frame by frame"},
        {25 * kDay, "past the 24.8 days of an int of milliseconds"},
        {180 * kDay, "half a year"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ofFrameTiming timing;
        const std::int64_t frames = c.start == 0 ? 7 * kDay * 60 / 1000 : 600;
        std::int64_t first = c.start / 1000 * 60;   // frame number at the start
        for (std::int64_t frame = first; frame <= first + frames; ++frame) {
            timing.endSleep(frame * 1000 / 60);
            if (frame - first == 600 || frame - first == frames) {
                ASSERT_NEAR(timing.rate(), 60.0f, 0.5f) << "frame " << frame;
            }
        }
        EXPECT_NEAR(timing.lastFrameSeconds(), 1.0 / 60, 0.001);
    }
}
}  // namespace longrun
