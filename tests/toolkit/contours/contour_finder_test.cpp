/*
 * Paints filled rectangles into 40 by 30 masks and checks the blobs that ofxCvContourFinder
 * reports for them: how many, in what order, with which measures and points. Expected areas follow
 * an outline through the centres of the border pixels, so a w by h block measures (w - 1) x (h -
 * 1). Tests of the single largest region go through findLargest(); the others call findContours()
 * directly to vary the limits, the holes or the approximation.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ofxCvContourFinder.h"
#include "ofxCvGrayscaleImage.h"

namespace {

constexpr int W = 40;
constexpr int H = 30;

struct Mask {
    std::vector<unsigned char> pixels = std::vector<unsigned char>(W * H, 0);
    // The rectangle must lie inside the picture. Later fills overwrite earlier ones, so v = 0 cuts
    // a gap into a block.
    void fill(int x0, int y0, int w, int h, unsigned char v = 255) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) pixels[y * W + x] = v;
    }
};

// The player's search: every outer outline between 0 and the whole picture, keep one.
int findLargest(const Mask& mask, ofxCvContourFinder& finder) {
    ofxCvGrayscaleImage image;
    image.allocate(W, H);
    image.setFromPixels(mask.pixels.data(), W, H);
    // The maximum of 1200 excludes no outline, as even the whole picture measures only 39 x 29 =
    // 1131.
    return finder.findContours(image, 0, W * H, 1, false, true);
}

TEST(ContourFinder, TwoRegionsKeepTheLarger) {
    Mask mask;
    mask.fill(2, 2, 5, 5);     // outline area 4 x 4 = 16
    mask.fill(20, 10, 11, 8);  // outline area 10 x 7 = 70
    ofxCvContourFinder finder;
    ASSERT_EQ(findLargest(mask, finder), 1);
    const ofxCvBlob& blob = finder.blobs[0];
    EXPECT_FLOAT_EQ(blob.area, 70);
    EXPECT_FLOAT_EQ(blob.length, 2 * (10 + 7));
    EXPECT_FLOAT_EQ(blob.boundingRect.x, 20);
    EXPECT_FLOAT_EQ(blob.boundingRect.y, 10);
    // The box counts pixels, hence 11 by 8 where the outline spans 10 by 7.
    EXPECT_FLOAT_EQ(blob.boundingRect.width, 11);
    EXPECT_FLOAT_EQ(blob.boundingRect.height, 8);
    // The middle of the outline: 20 + 10 / 2 = 25 across and 10 + 7 / 2 = 13.5 down.
    EXPECT_FLOAT_EQ(blob.centroid.x, 25);
    EXPECT_FLOAT_EQ(blob.centroid.y, 13.5f);
    EXPECT_FALSE(blob.hole);
    // Simple approximation leaves a rectangle's four corners.
    EXPECT_EQ(blob.nPts, 4);
    EXPECT_EQ(blob.pts.size(), 4u);
}

TEST(ContourFinder, AllRegionsLargestFirstWhenMoreAreConsidered) {
    Mask mask;
    mask.fill(2, 2, 5, 5);
    mask.fill(20, 10, 11, 8);
    mask.fill(2, 20, 8, 8);  // 7 x 7 = 49
    ofxCvGrayscaleImage image;
    image.setFromPixels(mask.pixels.data(), W, H);
    ofxCvContourFinder finder;
    // The blocks were filled in the order 16, 70, 49, so the order checked below comes from
    // sorting by area.
    ASSERT_EQ(finder.findContours(image, 0, W * H, 10, false, true), 3);
    EXPECT_FLOAT_EQ(finder.blobs[0].area, 70);
    EXPECT_FLOAT_EQ(finder.blobs[1].area, 49);
    EXPECT_FLOAT_EQ(finder.blobs[2].area, 16);
    // The limits are exclusive: an area equal to the minimum is dropped.
    EXPECT_EQ(finder.findContours(image, 16, W * H, 10, false, true), 2);
    // The maximum drops the region of exactly 70, leaving 49 and 16.
    EXPECT_EQ(finder.findContours(image, 0, 70, 10, false, true), 2);
}

// A shape one pixel thick encloses no area: the 20 by 1 line gives 19 x 0 = 0, which does not
// exceed the minimum of 0.
TEST(ContourFinder, RegionsWithoutAreaGiveNothing) {
    struct Case {
        const char* name;
        int x, y, w, h;
    };
    const Case cases[] = {
        {"one pixel", 10, 10, 1, 1},
        {"horizontal line", 3, 5, 20, 1},
        {"vertical line", 30, 2, 1, 20},
    };
    for (const Case& c : cases) {
        Mask mask;
        mask.fill(c.x, c.y, c.w, c.h);
        ofxCvContourFinder finder;
        EXPECT_EQ(findLargest(mask, finder), 0) << c.name;
        EXPECT_TRUE(finder.blobs.empty()) << c.name;
        EXPECT_EQ(finder.nBlobs, 0) << c.name;
    }
}

TEST(ContourFinder, HoleIsNotCutOut) {
    Mask mask;
    mask.fill(5, 5, 21, 16);        // outline 20 x 15 = 300
    mask.fill(10, 9, 6, 6, 0);      // a gap inside, like between arm and body
    ofxCvContourFinder finder;
    ASSERT_EQ(findLargest(mask, finder), 1);
    // The gap is not subtracted from the area, and the four points below belong to the outer
    // rectangle alone.
    EXPECT_FLOAT_EQ(finder.blobs[0].area, 300);
    EXPECT_FALSE(finder.blobs[0].hole);
    EXPECT_EQ(finder.blobs[0].nPts, 4);
}

TEST(ContourFinder, HolesAreMarkedWhenSearchedFor) {
    Mask mask;
    mask.fill(5, 5, 21, 16);
    mask.fill(10, 9, 6, 6, 0);
    ofxCvGrayscaleImage image;
    image.setFromPixels(mask.pixels.data(), W, H);
    ofxCvContourFinder finder;
    // Room for five blobs lets the gap's outline come back beside the outer one, which is larger
    // and so comes first.
    ASSERT_EQ(finder.findContours(image, 0, W * H, 5, true, true), 2);
    EXPECT_FALSE(finder.blobs[0].hole);
    EXPECT_TRUE(finder.blobs[1].hole);
}

TEST(ContourFinder, WithoutApproximationEveryBorderPixelIsAPoint) {
    Mask mask;
    mask.fill(2, 2, 5, 5);
    ofxCvGrayscaleImage image;
    image.setFromPixels(mask.pixels.data(), W, H);
    ofxCvContourFinder finder;
    ASSERT_EQ(finder.findContours(image, 0, W * H, 1, false, false), 1);
    // The border of a 5 by 5 block has 4 x 5 - 4 = 16 pixels, each corner counted once.
    EXPECT_EQ(finder.blobs[0].nPts, 16);
}

TEST(ContourFinder, SearchLeavesThePictureAsItWas) {
    Mask mask;
    mask.fill(5, 5, 21, 16);
    ofxCvGrayscaleImage image;
    image.setFromPixels(mask.pixels.data(), W, H);
    ofxCvContourFinder finder;
    finder.findContours(image, 0, W * H, 1, false, true);
    // The mask still holds the bytes that were handed in, so all 1200 pixels are compared.
    EXPECT_EQ(std::vector<unsigned char>(image.getPixels(), image.getPixels() + W * H), mask.pixels);
}

TEST(ContourFinder, EmptyPictureAndUnallocatedPictureGiveNothing) {
    ofxCvGrayscaleImage image;
    ofxCvContourFinder finder;
    EXPECT_EQ(finder.findContours(image, 0, 100, 1, false, true), 0);
    image.allocate(W, H);
    // No pixels are set after allocate(), so this expects a newly allocated picture to be blank.
    EXPECT_EQ(finder.findContours(image, 0, W * H, 1, false, true), 0);
}

}  // namespace
