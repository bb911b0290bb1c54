// The frame conversions on hand-made buffers: grey mappings, the user map and player masks.
#include <gtest/gtest.h>

#include <vector>

#include "DepthConversion.h"

namespace {

using ofxdepthcamera::kHistogramBins;

TEST(LinearGray, BoundaryDepths) {
    struct Case {
        uint16_t depth;
        uint8_t gray;
    };
    const Case cases[] = {
        {0, 0},     {1, 255},    {500, 240},  {1000, 224}, {2000, 193}, {4000, 131},
        {8000, 6},  {8191, 1},   {8192, 0},   {8224, 0},   {8225, 255}, {9000, 231},
        {10000, 200},
    };
    std::vector<uint16_t> depth;
    for (const Case& c : cases) depth.push_back(c.depth);
    std::vector<uint8_t> gray(depth.size(), 77);
    ofxdepthcamera::depthToGrayLinear(depth.data(), gray.data(), depth.size());
    for (size_t i = 0; i < depth.size(); ++i) EXPECT_EQ(gray[i], cases[i].gray) << "depth " << cases[i].depth;
}

TEST(LinearGray, NoDepthIsBlack) {
    std::vector<uint16_t> depth(64, 0);
    std::vector<uint8_t> gray(64, 77);
    ofxdepthcamera::depthToGrayLinear(depth.data(), gray.data(), depth.size());
    EXPECT_EQ(gray, std::vector<uint8_t>(64, 0));
}

// grey = floor(256 * (1 - share of valid pixels at depth <= d))
TEST(HistogramGray, EqualisesByShareOfNearerPixels) {
    const std::vector<uint16_t> depth = {1000, 1000, 2000, 3000, 0, 3000, 1000, 2000};
    std::vector<uint8_t> gray(depth.size(), 77);
    std::vector<float> histogram(kHistogramBins, -1.0f);
    ofxdepthcamera::depthToGrayHistogram(depth.data(), gray.data(), depth.size(), histogram.data());
    // 7 valid: 3 at 1000, 2 at 2000, 2 at 3000.
    const uint8_t at1000 = static_cast<uint8_t>(static_cast<int>((1.0 - 3.0 / 7) * 256));
    const uint8_t at2000 = static_cast<uint8_t>(static_cast<int>((1.0 - 5.0 / 7) * 256));
    EXPECT_EQ(gray, (std::vector<uint8_t>{at1000, at1000, at2000, 0, 0, 0, at1000, at2000}));
    EXPECT_EQ(histogram[0], 0.0f);
}

TEST(HistogramGray, FrameWithoutValidDepthIsBlack) {
    std::vector<uint16_t> depth(100, 0);
    std::vector<uint8_t> gray(depth.size(), 77);
    std::vector<float> histogram(kHistogramBins, 5.0f);
    ofxdepthcamera::depthToGrayHistogram(depth.data(), gray.data(), depth.size(), histogram.data());
    EXPECT_EQ(gray, std::vector<uint8_t>(depth.size(), 0));
    EXPECT_EQ(histogram, std::vector<float>(kHistogramBins, 0.0f));  // cleared, not normalised
}

// Depths past the table count as no reading; the table has a guard on each side that must
// stay untouched.
TEST(HistogramGray, DepthsBeyondTheTableAreNoReading) {
    const std::vector<uint16_t> depth = {9999, 10000, 10001, 20000, 65535, 500};
    std::vector<uint8_t> gray(depth.size(), 77);
    std::vector<float> guarded(kHistogramBins + 2, 123.0f);
    float* histogram = guarded.data() + 1;
    ofxdepthcamera::depthToGrayHistogram(depth.data(), gray.data(), depth.size(), histogram);
    EXPECT_EQ(guarded.front(), 123.0f);
    EXPECT_EQ(guarded.back(), 123.0f);
    // Two valid pixels: 500 (share 1/2 -> 128) and 9999 (share 1 -> 0).
    EXPECT_EQ(gray, (std::vector<uint8_t>{0, 0, 0, 0, 0, 128}));
}

TEST(UserMap, LabelsWhereThereIsDepth) {
    struct Case {
        uint16_t label, depth;
        uint8_t user;
    };
    const Case cases[] = {
        {0, 1500, 0},     // nobody
        {3, 1500, 3},     // user 3
        {3, 0, 0},        // user 3 but no depth reading
        {255, 800, 255},
        {256, 800, 0},    // low 8 bits of the label
        {257, 800, 1},
        {0x1FF, 800, 0xFF},
        {258, 0, 0},
    };
    std::vector<uint16_t> labels, depth;
    for (const Case& c : cases) {
        labels.push_back(c.label);
        depth.push_back(c.depth);
    }
    std::vector<uint8_t> users(labels.size(), 77);
    ofxdepthcamera::labelsToUserMap(labels.data(), depth.data(), users.data(), labels.size());
    for (size_t i = 0; i < labels.size(); ++i)
        EXPECT_EQ(users[i], cases[i].user) << "label " << cases[i].label << " depth " << cases[i].depth;
}

TEST(UserMask, OnlyTheUsersPixels) {
    const std::vector<uint8_t> users = {0, 1, 2, 1, 255, 0};
    std::vector<uint8_t> mask(users.size(), 77);
    ofxdepthcamera::userMask(users.data(), 1, mask.data(), users.size());
    EXPECT_EQ(mask, (std::vector<uint8_t>{0, 255, 0, 255, 0, 0}));
    ofxdepthcamera::userMask(users.data(), 255, mask.data(), users.size());
    EXPECT_EQ(mask, (std::vector<uint8_t>{0, 0, 0, 0, 255, 0}));
}

// All users' masks in one pass give what one pass per user gives, also for an id given twice,
// an id beyond a byte (never in the map) and an id with no pixels.
TEST(UserMask, AllUsersInOnePassMatchOnePassEach) {
    const std::vector<uint8_t> users = {0, 1, 2, 1, 255, 3, 3, 0, 2};
    const std::vector<uint32_t> ids = {3, 1, 3, 300, 2, 255, 9};
    std::vector<std::vector<uint8_t>> masks(ids.size(), std::vector<uint8_t>(users.size(), 77));
    std::vector<uint8_t*> pointers;
    for (auto& m : masks) pointers.push_back(m.data());
    ofxdepthcamera::userMasks(users.data(), ids.data(), pointers.data(), ids.size(), users.size());
    for (size_t k = 0; k < ids.size(); ++k) {
        std::vector<uint8_t> one(users.size(), 77);
        ofxdepthcamera::userMask(users.data(), ids[k], one.data(), users.size());
        EXPECT_EQ(masks[k], one) << "id " << ids[k];
    }
}

}  // namespace
