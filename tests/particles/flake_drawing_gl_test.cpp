// A flake drawn on real GL: its picture turned about its centre, at its opacity truncated to a
// whole step.

#include "Flake.h"
#include "gl_window.h"
#include "ofMain.h"

#include <vector>

namespace {

class FlakeDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping returns from SetUp at once, so without a display none of the GL calls below
        // run, nor does the test body.
        if (!haveDisplay()) GTEST_SKIP() << "needs a display (run under xvfb-run)";
        drawFrame([] {});
        ofEnableAlphaBlending();
        ofFill();
    }
};

// Top half red, bottom half blue; 8 by 8 so that the filtering blends only near the middle.
ofImage redOverBlue() {
    std::vector<unsigned char> rgb;
    for (int y = 0; y < 8; ++y) {
        // Three bytes per pixel, row by row from the top: rows 0 to 3 are red and rows 4 to 7
        // blue.
        for (int x = 0; x < 8; ++x) rgb.insert(rgb.end(), {static_cast<unsigned char>(y < 4 ? 255 : 0), 0,
                                                          static_cast<unsigned char>(y < 4 ? 0 : 255)});
    }
    ofImage image;
    image.setFromPixels(rgb.data(), 8, 8, OF_IMAGE_COLOR);
    return image;
}

// The black rectangle covers the window first, so a pixel beside the flake reads 0 and one under
// it shows the flake's colour scaled by its opacity.
Frame drawOverBlack(Flake& flake) {
    return drawFrame([&] {
        ofSetColor(0, 0, 0);
        ofRect(0, 0, static_cast<float>(ofGetWidth()), static_cast<float>(ofGetHeight()));
        flake.draw();
    });
}

TEST_F(FlakeDrawing, SquareOfTwiceTheRadiusAroundItsPosition) {
    ofImage picture = redOverBlue();
    Flake flake(&picture);
    flake.setup({200, 150, 0}, {}, 40, -1);
    // The constructor draws a random rotation, so it has to be set before the pixels can be
    // predicted.
    flake.rotation = 0;
    flake.alpha = 255;
    Frame frame = drawOverBlack(flake);
    EXPECT_TRUE(looksLike(frame.at(200, 130), {255, 0, 0}));
    EXPECT_TRUE(looksLike(frame.at(200, 170), {0, 0, 255}));
    // Radius 40 around (200, 150) spans x 160 to 240 and y 110 to 190. The probes at 162 and 237
    // lie just inside, those at y 107 and x 243 just outside.
    EXPECT_TRUE(looksLike(frame.at(162, 150 - 20), {255, 0, 0}));
    EXPECT_TRUE(looksLike(frame.at(237, 150 + 20), {0, 0, 255}));
    EXPECT_TRUE(looksLike(frame.at(200, 107), {0, 0, 0}));
    EXPECT_TRUE(looksLike(frame.at(243, 150), {0, 0, 0}));
}

TEST_F(FlakeDrawing, TurnedByItsRotationInDegrees) {
    ofImage picture = redOverBlue();
    Flake flake(&picture);
    flake.setup({300, 300, 0}, {}, 40, -1);
    flake.rotation = 90;   // with y downward, the top turns to the right
    flake.alpha = 255;
    Frame frame = drawOverBlack(flake);
    EXPECT_TRUE(looksLike(frame.at(320, 300), {255, 0, 0}));
    EXPECT_TRUE(looksLike(frame.at(280, 300), {0, 0, 255}));
}

TEST_F(FlakeDrawing, OpacityIsTruncatedToAWholeStep) {
    ofImage picture = redOverBlue();
    for (float alpha : {229.7f, 229.0f, 100.99f}) {
        Flake flake(&picture);
        flake.setup({200, 150, 0}, {}, 40, -1);
        flake.rotation = 0;
        flake.alpha = alpha;
        Frame frame = drawOverBlack(flake);
        int expected = static_cast<int>(alpha);
        // Full red over black leaves the opacity itself in the red channel, so 229.7 must read 229
        // and 100.99 must read 100. Zero tolerance is what tells these from the rounded 230 and
        // 101.
        EXPECT_TRUE(looksLike(frame.at(200, 130), {expected, 0, 0}, 0)) << "alpha " << alpha;
    }
}

}  // namespace
