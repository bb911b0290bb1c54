// A user's results from a hand-made 640x480 mask, as the capture thread and a player both make
// them: the outline is the outer contour of the larger region, and a region of no area gives none.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "UserResults.h"
#include "ofxCvContourFinder.h"
#include "ofxCvGrayscaleImage.h"

namespace {

constexpr int W = 640, H = 480;

void fill(std::vector<unsigned char>& mask, int x0, int y0, int x1, int y1, unsigned char value) {
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) mask[y * W + x] = value;
    }
}

struct Case {
    std::string name;
    std::function<void(std::vector<unsigned char>&)> draw;
    bool found;
    float area;  // of the outline, when found
    ofRectangle bounds;
};

TEST(UserResult, OutlineOfTheUsersMask) {
    const std::vector<Case> cases = {
        {"nobody", [](auto&) {}, false, 0, {}},
        {"one pixel", [](auto& m) { m[240 * W + 320] = 255; }, false, 0, {}},
        {"a line one pixel wide", [](auto& m) { fill(m, 100, 200, 300, 201, 255); }, false, 0, {}},
        {"one block", [](auto& m) { fill(m, 100, 50, 200, 350, 255); }, true, 99 * 299, {100, 50, 100, 300}},
        {"two regions: the larger",
         [](auto& m) {
             fill(m, 10, 10, 30, 40, 255);
             fill(m, 300, 100, 400, 300, 255);
         },
         true, 99 * 199, {300, 100, 100, 200}},
        {"a gap inside is not cut out",
         [](auto& m) {
             fill(m, 100, 100, 300, 300, 255);
             fill(m, 150, 150, 250, 250, 0);
         },
         true, 199 * 199, {100, 100, 200, 200}},
    };
    ofxCvContourFinder finder;
    for (const Case& c : cases) {
        std::vector<unsigned char> pixels(W * H, 0);
        c.draw(pixels);
        ofxCvGrayscaleImage mask;
        mask.setFromPixels(pixels.data(), W, H);
        const ofxdepthcamera::UserResult result = ofxdepthcamera::findUser(7, mask, finder, nullptr, nullptr);
        EXPECT_EQ(result.id, 7u) << c.name;
        EXPECT_EQ(result.found, c.found) << c.name;
        EXPECT_FLOAT_EQ(result.blob.area, c.area) << c.name;
        EXPECT_EQ(result.blob.nPts, static_cast<int>(result.blob.pts.size())) << c.name;
        EXPECT_EQ(result.blob.boundingRect.x, c.bounds.x) << c.name;
        EXPECT_EQ(result.blob.boundingRect.y, c.bounds.y) << c.name;
        EXPECT_EQ(result.blob.boundingRect.width, c.bounds.width) << c.name;
        EXPECT_EQ(result.blob.boundingRect.height, c.bounds.height) << c.name;
        if (!c.found) {
            EXPECT_TRUE(result.blob.pts.empty()) << c.name;
        }
        // Without the user and depth nodes there is no centre: the origin.
        EXPECT_EQ(result.centerOfMass.x, 0) << c.name;
        EXPECT_EQ(result.centerOfMass.y, 0) << c.name;
    }
}

}  // namespace
