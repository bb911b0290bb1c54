// The frame loop's pacing, stepped by hand on a real window.

#include "gl_window.h"
#include "ofFrameHold.h"
#include "ofMain.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {
TEST(FrameLoop, LimiterKeepsIdleTurnsAtLeastOnePeriodApart) {
    if (!haveDisplay()) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    drawFrame([] {});   // at least one frame drawn: the limiter acts from here
    ofSetFrameRate(60);
    static HookApp app;
    std::vector<int> updateTimes;
    app.onUpdate = [&] { updateTimes.push_back(ofGetElapsedTimeMillis()); };
    ofAppGlutWindow& window = windowWith(app);
    for (int i = 0; i < 40; ++i) window.stepFrame();
    app.onUpdate = nullptr;

    // Each update follows its turn's sleep within the same millisecond or the next, so a
    // single gap may read one short; over the run the period holds exactly.
    ASSERT_EQ(updateTimes.size(), 40u);
    for (size_t i = 1; i < updateTimes.size(); ++i) {
        EXPECT_GE(updateTimes[i] - updateTimes[i - 1], 15) << "between updates " << i - 1 << " and " << i;
    }
    int periods = static_cast<int>(updateTimes.size()) - 1;
    EXPECT_GE(updateTimes.back() - updateTimes.front(), 16 * periods - 1);
    EXPECT_LE(ofGetFrameRate(), 62.5f + 0.001f);
}

// A frame due from another thread (a camera's) is taken by the turn that waited for it, not by a
// later one; with the hold taken away, turns go on without waiting.
TEST(FrameLoop, TurnHoldsForAFrameDueAndItsUpdateTakesIt) {
    if (!haveDisplay()) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    using namespace std::chrono;
    ofFrameHold hold(seconds(30), seconds(30));   // far longer than the frame takes: only the frame ends it
    std::atomic<int> framesMade{0};
    const steady_clock::time_point start = steady_clock::now();
    for (int i = 4; i >= 1; --i) {   // the next one due now
        hold.frameArrived(start - milliseconds(200 * i));
        hold.frameReady();
    }
    static HookApp app;
    std::vector<int> framesSeen;
    app.onUpdate = [&] { framesSeen.push_back(framesMade.load()); };
    ofAppGlutWindow& window = windowWith(app);
    ofSetFrameHold(&hold);
    window.stepFrame();   // takes the frames ready
    std::thread camera([&] {
        std::this_thread::sleep_for(milliseconds(300));
        hold.frameArrived();
        framesMade = 1;
        hold.frameReady();
    });
    window.stepFrame();   // the fourth frame is due: this turn waits for it
    camera.join();
    ofSetFrameHold(nullptr);
    window.stepFrame();
    app.onUpdate = nullptr;

    ASSERT_EQ(framesSeen.size(), 3u);
    EXPECT_EQ(framesSeen[1], 1) << "the turn went on without the frame due";
    EXPECT_LT(steady_clock::now() - start, seconds(20)) << "the hold ran out instead of ending with the frame";
}
}  // namespace
