// The bridge's fitting of other picture sizes into 640x480, without OpenNI.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Resampler.h"

namespace {

using bridge::kOutHeight;
using bridge::kOutWidth;

// The picture is scaled by one factor on both axes, centred, and the rest reads 0; each source
// column shows up in order (nearest neighbour, no invented values).
TEST(Resampler, KeepsTheShapeCentredAndPadsWithZero) {
    struct Case {
        int width, height;
        int contentWidth, contentHeight;  // the picture's part of the output
    };
    for (const Case c : {Case{640, 480, 640, 480}, Case{320, 240, 640, 480}, Case{640, 400, 640, 400},
                         Case{512, 424, 580, 480}, Case{1280, 800, 640, 400}, Case{1280, 1024, 600, 480}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const bridge::Resampler resampler(c.width, c.height);
        EXPECT_EQ(resampler.contentWidth(), c.contentWidth);
        EXPECT_EQ(resampler.contentHeight(), c.contentHeight);
        EXPECT_EQ(resampler.contentX(), (kOutWidth - c.contentWidth) / 2);
        EXPECT_EQ(resampler.contentY(), (kOutHeight - c.contentHeight) / 2);

        // Each source pixel holds its column + 1: the output tells where it came from.
        std::vector<uint16_t> source(static_cast<size_t>(c.width) * c.height);
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) source[y * c.width + x] = static_cast<uint16_t>(x + 1);
        }
        std::vector<uint16_t> out(kOutWidth * kOutHeight, 7);
        resampler.depth(source.data(), c.width * 2, 1, false, out.data());
        int lastColumn = -1;
        for (int x = 0; x < kOutWidth; ++x) {
            const uint16_t v = out[resampler.contentY() * kOutWidth + x];
            const bool inside = x >= resampler.contentX() && x < resampler.contentX() + resampler.contentWidth();
            if (!inside) {
                EXPECT_EQ(v, 0) << "column " << x;
                continue;
            }
            EXPECT_GE(v - 1, lastColumn) << "column " << x;
            lastColumn = v - 1;
        }
        // The last column shown is the source's last, or one step of the scale before it.
        EXPECT_GE(lastColumn, c.width - (c.width + c.contentWidth - 1) / c.contentWidth);
        for (int y = 0; y < resampler.contentY(); ++y) EXPECT_EQ(out[y * kOutWidth + kOutWidth / 2], 0) << "row " << y;
    }
}

TEST(Resampler, TenthsOfMillimetresBecomeMillimetresRounded) {
    const bridge::Resampler resampler(kOutWidth, kOutHeight);
    std::vector<uint16_t> source(kOutWidth * kOutHeight, 0);
    source[0] = 12345;  // 1234.5 mm
    source[1] = 12344;
    source[2] = 65535;
    std::vector<uint16_t> out(source.size());
    resampler.depth(source.data(), kOutWidth * 2, 10, false, out.data());
    EXPECT_EQ(out[0], 1235);
    EXPECT_EQ(out[1], 1234);
    EXPECT_EQ(out[2], 6554);
    EXPECT_EQ(out[3], 0);
}

TEST(Resampler, MirrorFlipsAndStrideSkipsRowPadding) {
    constexpr int w = 320, h = 240, stride = w * 3 + 8;
    const bridge::Resampler resampler(w, h);
    std::vector<uint8_t> source(static_cast<size_t>(stride) * h, 0xEE);  // padding bytes
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < 3; ++c) source[y * stride + x * 3 + c] = static_cast<uint8_t>(x / 2 + c);
        }
    }
    std::vector<uint8_t> out(kOutWidth * kOutHeight * 3);
    resampler.rgb(source.data(), stride, true, out.data());
    for (int x = 0; x < kOutWidth; ++x) {
        const int sourceColumn = (kOutWidth - 1 - x) / 2;
        EXPECT_EQ(out[(100 * kOutWidth + x) * 3 + 1], static_cast<uint8_t>(sourceColumn / 2 + 1)) << x;
    }
}

// Padding widens the field of view so that the focal length stays the source's, scaled.
TEST(Resampler, FieldOfViewKeepsTheFocalLength) {
    const bridge::Resampler resampler(512, 424);
    const double hfov = 70.6 * M_PI / 180, vfov = 60.0 * M_PI / 180;
    double outH = 0, outV = 0;
    resampler.fieldOfView(hfov, vfov, outH, outV);
    const double scale = 480.0 / 424;
    EXPECT_NEAR(kOutWidth / (2 * std::tan(outH / 2)), 512 / (2 * std::tan(hfov / 2)) * scale, 1.0);
    EXPECT_NEAR(kOutHeight / (2 * std::tan(outV / 2)), 424 / (2 * std::tan(vfov / 2)) * scale, 1.0);
}

}  // namespace
