// The frame loop's pacing, stepped by hand on a real window.

#include "gl_window.h"
#include "ofMain.h"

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
}  // namespace
