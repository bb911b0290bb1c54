// Drawing calls checked on the frame read back from real GL.

#include "gl_window.h"
#include "ofMain.h"

#include <GL/gl.h>

#include <cmath>

namespace {
// Must match the ofBackground call in SetUp; the blended value expected below is also worked out
// from 50.
const Rgb grey{50, 50, 50};

// Drawing state carries over from one test to the next, and some tests end with fill switched off,
// so SetUp sets background, blending, fill and colour afresh. Line width is not among them: a test
// that changes it has to put it back.
class Drawing : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveDisplay()) GTEST_SKIP() << "needs a display (run under xvfb-run)";
        drawFrame([] {});  // the window exists from here on
        ofBackground(50, 50, 50);
        ofEnableAlphaBlending();
        ofFill();
        ofSetColor(255, 255, 255);
    }
};

TEST_F(Drawing, EveryFrameStartsClearedToTheBackground) {
    drawFrame([] {
        // The first frame is painted red from edge to edge, so a pixel that survives into the
        // second one shows at the corners or the centre.
        ofSetColor(255, 0, 0);
        ofRect(0, 0, 1024, 768);
    });
    Frame next = drawFrame([] {});
    // The size is asserted before the reads because (1023, 767) is the last pixel of a 1024 by 768
    // frame.
    ASSERT_EQ(next.width, 1024);
    ASSERT_EQ(next.height, 768);
    for (auto [x, y] : {std::pair{0, 0}, {1023, 767}, {512, 384}, {0, 767}}) {
        EXPECT_TRUE(looksLike(next.at(x, y), grey)) << x << "," << y;
    }
}

TEST_F(Drawing, UnitsArePixelsFromTheTopLeftWithYDown) {
    Frame frame = drawFrame([] {
        ofSetColor(255, 0, 0);
        ofRect(10, 20, 30, 40);
    });
    // The rectangle covers columns 10 to 39 and rows 20 to 59. The samples are its first and last
    // pixels, then the first ones outside on the right, below and above.
    EXPECT_TRUE(looksLike(frame.at(10, 20), {255, 0, 0}));
    EXPECT_TRUE(looksLike(frame.at(39, 59), {255, 0, 0}));
    EXPECT_TRUE(looksLike(frame.at(40, 30), grey));
    EXPECT_TRUE(looksLike(frame.at(20, 60), grey));
    EXPECT_TRUE(looksLike(frame.at(20, 19), grey));
}

TEST_F(Drawing, ColourComponentsAreClampedTo0To255) {
    struct Case { int r, g, b, a; Rgb seen; };
    // In the first case 300 becomes 255 and -5 becomes 0. In the second, alpha 999 counts as 255,
    // fully opaque. In the third, alpha -20 counts as 0, so the white rectangle leaves the grey as
    // it was.
    for (const Case& c : {Case{300, -5, 128, 255, {255, 0, 128}},
                          Case{0, 1000, -1000, 999, {0, 255, 0}},
                          Case{255, 255, 255, -20, grey}}) {
        Frame frame = drawFrame([&] {
            ofSetColor(c.r, c.g, c.b, c.a);
            ofRect(100, 100, 10, 10);
        });
        EXPECT_TRUE(looksLike(frame.at(105, 105), c.seen)) << c.r << " " << c.g << " " << c.b << " " << c.a;
    }
}

TEST_F(Drawing, TranslucentColourBlendsOverWhatIsThere) {
    Frame frame = drawFrame([] {
        ofSetColor(255, 255, 255, 128);
        ofRect(100, 100, 10, 10);
    });
    // 205 * 128 / 255 is 102.9, so white at this alpha over 50 gives 152.9, rounded to 153.
    int expected = static_cast<int>(std::lround(50 + (255 - 50) * 128 / 255.0));
    EXPECT_TRUE(looksLike(frame.at(105, 105), {expected, expected, expected}));
}

TEST_F(Drawing, FilledCircleIsADiscOfItsRadius) {
    for (float radius : {3.0f, 10.0f, 60.0f}) {
        const int cx = 300, cy = 200;
        Frame frame = drawFrame([&] {
            ofSetColor(0, 255, 0);
            ofCircle(cx, cy, radius);
        });
        const Rgb green{0, 255, 0};
        // The samples keep 1.5 pixels away from the rim, where coverage depends on the rasteriser.
        // Radius 10 gives 8 inside and 12 outside; radius 3 gives 1 and 5.
        int inside = static_cast<int>(radius - 1.5f);
        int outside = static_cast<int>(std::ceil(radius + 1.5f));
        int diagonalIn = static_cast<int>(radius * 0.6f);   // 0.85 r from the centre
        int diagonalOut = static_cast<int>(radius * 0.8f);  // 1.13 r from the centre
        EXPECT_TRUE(looksLike(frame.at(cx, cy), green)) << radius;
        EXPECT_TRUE(looksLike(frame.at(cx + inside, cy), green)) << radius;
        EXPECT_TRUE(looksLike(frame.at(cx, cy - inside), green)) << radius;
        EXPECT_TRUE(looksLike(frame.at(cx - outside, cy), grey)) << radius;
        EXPECT_TRUE(looksLike(frame.at(cx, cy + outside), grey)) << radius;
        // Truncation spoils the diagonal samples for small discs: at radius 3, diagonalOut is 2,
        // which lies 2.83 from the centre and so still inside. At radius 10 it is 8, or 11.3 from
        // the centre.
        if (radius >= 10) {
            EXPECT_TRUE(looksLike(frame.at(cx + diagonalIn, cy + diagonalIn), green)) << radius;
            EXPECT_TRUE(looksLike(frame.at(cx + diagonalOut, cy - diagonalOut), grey)) << radius;
        }
    }
}

TEST_F(Drawing, CirclesLeaveNoTextureToWhatFollows) {
    // Starts as true so that the test also fails if the callback that reads the state never runs.
    bool texturedAtNextFrame = true;
    Frame frame = drawFrame([] {
        ofSetColor(0, 255, 0);
        for (int i = 0; i < 10; ++i) ofCircle(100 + 20 * i, 100, 5);
        ofSetColor(255, 0, 0);
        ofRect(100, 200, 50, 50);
        ofCircle(400, 100, 5);
        ofBeginShape();
        ofVertex(300, 200);
        ofVertex(350, 200);
        ofVertex(350, 250);
        ofVertex(300, 250);
        ofEndShape(true);
    });
    // The state is read inside a second frame, so it shows what the first one left behind after
    // its last shape.
    drawFrame([&] { texturedAtNextFrame = glIsEnabled(GL_TEXTURE_2D); });
    // The centre of the fifth circle: 100 + 20 * 4 = 180.
    EXPECT_TRUE(looksLike(frame.at(180, 100), {0, 255, 0}));
    EXPECT_TRUE(looksLike(frame.at(101, 201), {255, 0, 0}));   // a corner of the rectangle
    EXPECT_TRUE(looksLike(frame.at(301, 201), {255, 0, 0}));   // a corner of the shape
    EXPECT_FALSE(texturedAtNextFrame);
}

TEST_F(Drawing, DiscsAfterAPictureUploadedAmongThemStayRound) {
    // An upload binds another texture in the middle of a run of discs.
    ofImage picture;
    Frame frame = drawFrame([&] {
        ofSetColor(0, 255, 0);
        ofCircle(100, 300, 20);
        const unsigned char red[] = {255, 0, 0};
        picture.setFromPixels(red, 1, 1, OF_IMAGE_COLOR);
        ofCircle(200, 300, 20);
    });
    for (int cx : {100, 200}) {
        EXPECT_TRUE(looksLike(frame.at(cx, 300), {0, 255, 0})) << cx;
        // 18 across and 18 up is about 25.5 from the centre: beyond the radius of 20, yet within
        // the 40-pixel square around the disc. A square drawn with the picture's texture instead
        // of the disc's would cover this point.
        EXPECT_TRUE(looksLike(frame.at(cx - 18, 300 - 18), grey)) << cx;   // a corner of the quad
    }
}

TEST_F(Drawing, CircleWithoutFillIsOnlyItsOutline) {
    Frame frame = drawFrame([] {
        ofNoFill();
        ofSetColor(0, 255, 0);
        ofCircle(300, 200, 40);
    });
    EXPECT_TRUE(looksLike(frame.at(300, 200), grey));
    int ring = 0;
    // The row through the centre meets the ring twice, near x = 260 and x = 340, and the scan
    // reaches 5 pixels past each. The limits below allow one to three pixels per crossing; a
    // filled disc would give about 80.
    for (int x = 255; x <= 345; ++x) {
        if (looksLike(frame.at(x, 200), {0, 255, 0}, 60)) ++ring;
    }
    EXPECT_GE(ring, 2);
    EXPECT_LE(ring, 6);
}

// A U: two arms joined at the bottom, the notch between them open.
void drawU() {
    // The shape is left open on purpose: the caller ends it, and can change the fill mode between
    // the last vertex and ofEndShape.
    ofBeginShape();
    for (auto [x, y] : {std::pair{100, 100}, {140, 100}, {140, 200}, {260, 200}, {260, 100},
                        {300, 100}, {300, 240}, {100, 240}}) {
        ofVertex(x, y);
    }
}

TEST_F(Drawing, FilledConcaveShapeLeavesItsNotchOpen) {
    Frame frame = drawFrame([] {
        ofSetColor(0, 0, 255);
        drawU();
        ofEndShape(true);
    });
    const Rgb blue{0, 0, 255};
    EXPECT_TRUE(looksLike(frame.at(120, 150), blue));   // left arm
    EXPECT_TRUE(looksLike(frame.at(280, 150), blue));   // right arm
    EXPECT_TRUE(looksLike(frame.at(200, 220), blue));   // base
    // A plain triangle fan from (100, 100) would cover this point, through its triangle with (260,
    // 200) and (260, 100), so grey here shows that the concave outline was respected.
    EXPECT_TRUE(looksLike(frame.at(200, 150), grey));   // notch
}

TEST_F(Drawing, FillModeIsReadWhenTheShapeEnds) {
    Frame frame = drawFrame([] {
        ofSetColor(0, 0, 255);
        ofFill();
        drawU();
        // Fill was on while the vertices were given; a mode captured at ofBeginShape or per vertex
        // would paint the arms blue.
        ofNoFill();
        ofEndShape(true);
    });
    EXPECT_TRUE(looksLike(frame.at(120, 150), grey));   // inside an arm: not filled
    int edge = 0;   // the left edge, wherever the rasteriser puts a line on a pixel border
    for (int x = 97; x <= 103; ++x) edge += looksLike(frame.at(x, 150), {0, 0, 255}, 40) ? 1 : 0;
    EXPECT_GE(edge, 1);
    // The mode set inside the frame also outlasts it.
    EXPECT_FALSE(ofGetFill());
}

TEST_F(Drawing, TransformsComposeAndPopBack) {
    Frame frame = drawFrame([] {
        ofSetColor(255, 0, 0);
        ofPushMatrix();
        ofTranslate(200, 100);
        ofScale(2, 3);
        ofRect(0, 0, 10, 10);   // lands on 200..220 by 100..130
        ofPushMatrix();
        ofSetColor(0, 0, 255);
        ofTranslate(150, 100);   // in the scaled units: 500, 400
        // Cancels the outer scale of 2 by 3 before the rotation, so the rectangle turns in square
        // pixels. Without this line it would come out 20 wide and 120 high instead of 10 by 40.
        ofScale(0.5f, 1 / 3.0f);
        ofRotate(90);   // about z; with y down the rectangle turns clockwise, to hang down
        ofRect(0, 0, 40, 10);   // lands on 490..500 by 400..440
        ofPopMatrix();
        ofPopMatrix();
        ofSetColor(0, 255, 0);
        ofRect(0, 0, 5, 5);   // the transform is the screen's again
    });
    EXPECT_TRUE(looksLike(frame.at(201, 101), {255, 0, 0}));
    EXPECT_TRUE(looksLike(frame.at(218, 128), {255, 0, 0}));
    EXPECT_TRUE(looksLike(frame.at(222, 132), grey));
    EXPECT_TRUE(looksLike(frame.at(495, 435), {0, 0, 255}));
    // Inside the area the rectangle would fill without the rotation, 500..540 by 400..410.
    EXPECT_TRUE(looksLike(frame.at(535, 405), grey));
    EXPECT_TRUE(looksLike(frame.at(485, 405), grey));
    // With one pop too few the green square would start at (200, 100) and this corner would stay
    // grey.
    EXPECT_TRUE(looksLike(frame.at(2, 2), {0, 255, 0}));
}

TEST_F(Drawing, LineWidthWidensOutlines) {
    for (float width : {1.0f, 3.0f}) {
        Frame frame = drawFrame([&] {
            ofNoFill();
            ofSetColor(255, 0, 0);
            ofSetLineWidth(width);
            // The half pixel puts the left edge through the centre of column 600, so width 1
            // covers that column alone and width 3 covers 599 to 601. On a whole number the edge
            // would lie between two columns.
            ofRect(600.5f, 200.5f, 100, 100);
            // SetUp does not reset the width, so it goes back to 1 here for the tests that follow.
            ofSetLineWidth(1);
            ofFill();
        });
        int across = 0;
        // The row crosses the left edge only: the right one, at 700.5, is outside the scan.
        for (int x = 590; x < 610; ++x) across += looksLike(frame.at(x, 250), {255, 0, 0}) ? 1 : 0;
        EXPECT_EQ(across, static_cast<int>(width)) << width;
    }
}

TEST_F(Drawing, BitmapStringIsDrawnUpFromItsAnchor) {
    const int x = 400, y = 300;
    Frame frame = drawFrame([&] {
        ofSetColor(255, 255, 255);
        ofDrawBitmapString("warming - up", x, y);
    });
    int above = 0, elsewhere = 0;
    // The scan reaches well beyond the text on all sides, so that stray pixels are counted as
    // well.
    for (int py = 250; py < 350; ++py) {
        for (int px = 350; px < 550; ++px) {
            if (looksLike(frame.at(px, py), grey)) continue;
            // 12 characters of 8 pixels fill columns 400 to 495. Rows 287 to 303 take in 13 above
            // the anchor and 3 below it, for the tails of g and p.
            bool inLine = px >= x && px < x + 12 * 8 && py >= y - 13 && py <= y + 3;
            ++(inLine ? above : elsewhere);
        }
    }
    EXPECT_GT(above, 50);
    EXPECT_EQ(elsewhere, 0);
}
}  // namespace
