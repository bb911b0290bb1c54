// Log lines, number formatting, data paths and random ranges.

#include "ofLog.h"
#include "ofMath.h"
#include "ofUtils.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// Logs one line at `level` with the threshold set to `threshold` and returns what was printed. The
// threshold is global, so it is put back for the tests that follow. The 7 shows that format
// arguments are filled in: "a" is logged as "a 7".
std::string logged(int threshold, int level, const char* message) {
    int previous = ofGetLogLevel();
    ofSetLogLevel(threshold);
    testing::internal::CaptureStdout();
    ofLog(level, "%s %d", message, 7);
    std::string out = testing::internal::GetCapturedStdout();
    ofSetLogLevel(previous);
    return out;
}

TEST(Log, PrefixByLevelThenMessageThenNewline) {
    EXPECT_EQ(logged(OF_LOG_VERBOSE, OF_LOG_VERBOSE, "a"), "OF_VERBOSE: a 7\n");
    EXPECT_EQ(logged(OF_LOG_VERBOSE, OF_LOG_NOTICE, "b"), "OF_NOTICE: b 7\n");
    EXPECT_EQ(logged(OF_LOG_VERBOSE, OF_LOG_WARNING, "c"), "OF_WARNING: c 7\n");
    EXPECT_EQ(logged(OF_LOG_VERBOSE, OF_LOG_ERROR, "d"), "OF_ERROR: d 7\n");
    EXPECT_EQ(logged(OF_LOG_VERBOSE, OF_LOG_FATAL_ERROR, "e"), "OF_FATAL_ERROR: e 7\n");
}

TEST(Log, WarningThresholdHidesVerboseAndNotice) {
    // Holds only while nothing before it leaves another level behind, which is why the helper
    // restores it.
    EXPECT_EQ(ofGetLogLevel(), OF_LOG_WARNING);
    EXPECT_EQ(logged(OF_LOG_WARNING, OF_LOG_VERBOSE, "x"), "");
    EXPECT_EQ(logged(OF_LOG_WARNING, OF_LOG_NOTICE, "x"), "");
    EXPECT_EQ(logged(OF_LOG_WARNING, OF_LOG_WARNING, "x"), "OF_WARNING: x 7\n");
}

TEST(ToString, FixedPointWithTheGivenDecimals) {
    // Missing decimals are filled with zeros: six given decimals come out as seven.
    EXPECT_EQ(ofToString(59.880239, 7), "59.8802390");
    EXPECT_EQ(ofToString(60.0f, 7), "60.0000000");
    EXPECT_EQ(ofToString(62.5f, 7), "62.5000000");
    EXPECT_EQ(ofToString(3.14159, 2), "3.14");
    EXPECT_EQ(ofToString(2), "2");
}

TEST(ToDataPath, RelativePathsGoUnderData) {
    struct Case { const char* in; const char* out; };
    // Only the whole folder name "data/" counts as already present, so "database" still gets the
    // prefix. A leading slash or a drive letter marks an absolute path, which is left alone.
    for (Case c : {Case{"bgs", "data/bgs"}, Case{"data/bgs/a.png", "data/bgs/a.png"}, Case{"/tmp/x", "/tmp/x"},
                   Case{"C:/x", "C:/x"}, Case{"database", "data/database"}, Case{"", "data/"}}) {
        EXPECT_EQ(ofToDataPath(c.in), c.out) << c.in;
    }
}

TEST(Random, StaysInsideItsHalfOpenRange) {
    ofSeedRandom(1234);
    struct Range { float low, high; };
    for (Range r : {Range{0, 100}, Range{0.5f, 2}, Range{-100, 0}, Range{0, 6}, Range{10, 20}}) {
        // Starting from the opposite ends lets the first draw set both.
        float lowest = r.high, highest = r.low;
        for (int i = 0; i < 20000; ++i) {
            float v = ofRandom(r.low, r.high);
            ASSERT_GE(v, r.low);
            ASSERT_LT(v, r.high);
            lowest = std::min(lowest, v);
            highest = std::max(highest, v);
        }
        float span = r.high - r.low;
        // The draws must also reach the outer 1% at each end. For 0 to 100 that means one below 1
        // and one above 99, which 20000 even draws practically cannot miss.
        EXPECT_LT(lowest, r.low + span * 0.01f);
        EXPECT_GT(highest, r.high - span * 0.01f);
    }
    // An empty range returns its bound, although a half-open range contains no value there.
    EXPECT_EQ(ofRandom(3, 3), 3);
    for (int i = 0; i < 20000; ++i) {
        float f = ofRandomf();
        ASSERT_GE(f, -1.0f);
        ASSERT_LT(f, 1.0f);
    }
}

TEST(Random, SameSeedSameSequence) {
    ofSeedRandom(99);
    float a = ofRandom(0, 1), b = ofRandomf();
    ofSeedRandom(99);
    // The calls repeat in the same order as above, because both functions draw from the one seeded
    // sequence.
    EXPECT_EQ(ofRandom(0, 1), a);
    EXPECT_EQ(ofRandomf(), b);
}
}  // namespace
