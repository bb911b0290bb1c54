// The frame loop's limiter and measured rate, fed with chosen times.

#include "ofFrameTiming.h"

#include <gtest/gtest.h>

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
        float diff = now / 1000.0f - (now - 16) / 1000.0f;
        expected = 0.9f * expected + 0.1f * (1.0f / diff);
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
