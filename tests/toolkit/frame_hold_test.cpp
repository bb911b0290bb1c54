// The frame loop's hold for a frame due: when it holds and for how long, fed with chosen times,
// and a hold ended by a frame from another thread.

#include "ofFrameHold.h"

#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <thread>

namespace {
using Clock = ofFrameHold::Clock;
using std::chrono::milliseconds;

const Clock::time_point t0 = Clock::now();
Clock::time_point at(int ms) { return t0 + milliseconds(ms); }

// Frames ready at the given times (ms after t0).
void readyAt(ofFrameHold& hold, std::initializer_list<int> times) {
    for (int ms : times) hold.frameReady(at(ms));
}

TEST(FrameHold, HoldsOnlyForAFrameDueWithinTheLongestHold) {
    struct Case {
        const char* what;
        int now;        // ms; frames came at 0, 33, 67 and 100, so the next is due at 133
        int holdUntil;  // ms; == now: no hold
    };
    for (Case c : {Case{"due in 13 ms: the next turn shows it", 120, 120},
                   Case{"due in 6 ms", 127, 133},
                   Case{"due in 1 ms", 132, 138},
                   Case{"due now", 133, 139},
                   Case{"late by 4 ms: held until 6 ms past due", 137, 139},
                   Case{"late by the longest hold: the camera is gone", 139, 139},
                   Case{"long overdue", 2000, 2000}}) {
        ofFrameHold hold(milliseconds(6));
        readyAt(hold, {0, 33, 67, 100});
        hold.hold();   // the turn that took frame 100 (ready already: no wait)
        EXPECT_EQ(hold.holdUntil(at(c.now)), at(c.holdUntil)) << c.what;
    }
}

TEST(FrameHold, NoHoldWhileAFrameWaitsOrThePeriodIsUnknown) {
    ofFrameHold hold(milliseconds(6));
    EXPECT_EQ(hold.holdUntil(at(0)), at(0)) << "no frame yet";
    readyAt(hold, {0, 33, 67});
    hold.hold();
    EXPECT_EQ(hold.holdUntil(at(98)), at(98)) << "two spacings are not yet a period";
    readyAt(hold, {100});
    EXPECT_EQ(hold.holdUntil(at(130)), at(130)) << "frame 100 is not taken yet: the turn takes it at once";
    hold.hold();
    EXPECT_EQ(hold.holdUntil(at(130)), at(136)) << "taken; the next is due at 133";
}

TEST(FrameHold, PeriodIsTheMedianSpacingAndIgnoresPauses) {
    struct Case {
        const char* what;
        std::initializer_list<int> frames;
        int now, holdUntil;
    };
    for (Case c : {Case{"one dropped frame", {0, 33, 67, 133, 167}, 197, 203},
                   Case{"a camera reopened after 3 s", {0, 33, 67, 100, 3100}, 3130, 3136},
                   Case{"a 60 fps camera", {0, 17, 33, 50, 67}, 80, 86}}) {
        ofFrameHold hold(milliseconds(6));
        readyAt(hold, c.frames);
        hold.hold();
        EXPECT_EQ(hold.holdUntil(at(c.now)), at(c.holdUntil)) << c.what;
    }
}

TEST(FrameHold, AFrameFromAnotherThreadEndsTheHold) {
    // A hold far longer than the frame takes to come: the frame, not the time, ends it.
    ofFrameHold hold(std::chrono::seconds(30));
    const Clock::time_point now = Clock::now();
    for (int i = 4; i >= 1; --i) hold.frameReady(now - milliseconds(100 * i));
    hold.hold();
    ASSERT_GT(hold.holdUntil(Clock::now()), Clock::now() + std::chrono::seconds(20)) << "the next frame is due";
    std::thread camera([&] {
        std::this_thread::sleep_for(milliseconds(50));
        hold.frameReady();
    });
    hold.hold();
    const Clock::duration held = Clock::now() - now;
    camera.join();
    EXPECT_LT(held, std::chrono::seconds(20));
}
}  // namespace
