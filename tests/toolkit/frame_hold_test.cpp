// The frame loop's hold for a frame on its way: when it holds and until when, fed with chosen
// times, and holds ended by a frame from another thread.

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

// Frames that arrived at the given times (ms after t0), each made ready, and taken by a turn.
void framesTaken(ofFrameHold& hold, std::initializer_list<int> arrivals) {
    for (int ms : arrivals) {
        hold.frameArrived(at(ms));
        hold.frameReady();
    }
    hold.hold();   // a frame is ready: the turn takes it at once
}

TEST(FrameHold, HoldsForAFrameDueOrInWorkAndNoLonger) {
    struct Case {
        const char* what;
        int arrivedNow;  // ms; a frame that arrived and is being worked on, -1: none
        int now;         // ms; frames arrived at 0, 33, 67 and 100, so the next is due at 133
        int holdUntil;   // ms; == now: no hold
    };
    for (Case c : {Case{"due in 13 ms: the next turn shows it", -1, 120, 120},
                   Case{"due in 6 ms: held for its arrival", -1, 127, 139},
                   Case{"due now", -1, 133, 139},
                   Case{"late by 5 ms", -1, 138, 139},
                   Case{"late by 6 ms: the camera is gone", -1, 139, 139},
                   Case{"long overdue", -1, 2000, 2000},
                   Case{"arrived, in work: held until ready, 20 ms at most", 134, 136, 154},
                   Case{"in work for 20 ms: it is not coming", 134, 154, 154},
                   Case{"arrived early, in work", 120, 121, 140}}) {
        ofFrameHold hold(milliseconds(6), milliseconds(20));
        framesTaken(hold, {0, 33, 67, 100});
        if (c.arrivedNow >= 0) hold.frameArrived(at(c.arrivedNow));
        EXPECT_EQ(hold.holdUntil(at(c.now)), at(c.holdUntil)) << c.what;
    }
}

TEST(FrameHold, NoHoldWhileAFrameWaitsOrThePeriodIsUnknown) {
    ofFrameHold hold(milliseconds(6), milliseconds(20));
    EXPECT_EQ(hold.holdUntil(at(0)), at(0)) << "nothing yet";
    framesTaken(hold, {0, 33, 67});
    EXPECT_EQ(hold.holdUntil(at(98)), at(98)) << "two spacings are not yet a period";
    hold.frameArrived(at(100));
    hold.frameReady();
    EXPECT_EQ(hold.holdUntil(at(130)), at(130)) << "frame 100 is ready and not taken: the turn takes it at once";
    hold.hold();
    EXPECT_EQ(hold.holdUntil(at(130)), at(139)) << "taken; the next is due at 133";
}

TEST(FrameHold, PeriodIsTheMedianSpacingOfArrivalsAndIgnoresPauses) {
    struct Case {
        const char* what;
        std::initializer_list<int> arrivals;
        int now, holdUntil;
    };
    for (Case c : {Case{"one dropped frame", {0, 33, 67, 133, 167}, 197, 207},
                   Case{"a camera reopened after 3 s", {0, 33, 67, 100, 3100}, 3130, 3139},
                   Case{"a 60 fps camera", {0, 17, 33, 50, 67}, 80, 90}}) {
        ofFrameHold hold(milliseconds(6), milliseconds(20));
        framesTaken(hold, c.arrivals);
        EXPECT_EQ(hold.holdUntil(at(c.now)), at(c.holdUntil)) << c.what;
    }
}

// Holds far longer than the frame takes: the frame, not the time, ends them.
TEST(FrameHold, AFrameFromAnotherThreadEndsTheHold) {
    struct Case {
        const char* what;
        bool arrivedBeforeTheTurn;
    };
    for (Case c : {Case{"a frame in work", true}, Case{"a frame due, arriving during the hold", false}}) {
        ofFrameHold hold(std::chrono::seconds(30), std::chrono::seconds(30));
        const Clock::time_point now = Clock::now();
        for (int i = 4; i >= 1; --i) {
            hold.frameArrived(now - milliseconds(100 * i));
            hold.frameReady();
        }
        hold.hold();
        if (c.arrivedBeforeTheTurn) hold.frameArrived();
        ASSERT_GT(hold.holdUntil(Clock::now()), Clock::now() + std::chrono::seconds(20)) << c.what;
        std::thread camera([&] {
            std::this_thread::sleep_for(milliseconds(50));
            if (!c.arrivedBeforeTheTurn) hold.frameArrived();
            std::this_thread::sleep_for(milliseconds(50));
            hold.frameReady();
        });
        hold.hold();
        const Clock::duration held = Clock::now() - now;
        camera.join();
        EXPECT_LT(held, std::chrono::seconds(20)) << c.what;
    }
}
}  // namespace
