// Pictures drawn from their textures on real GL.

#include "gl_window.h"
#include "ofMain.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {
const Rgb grey{50, 50, 50};
const Rgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, white{255, 255, 255};

class ImageDrawing : public GlWindowTest {
protected:
    void SetUp() override {
        GlWindowTest::SetUp();
        // A skip raised in the base SetUp returns only from that function, so it has to be checked
        // again here before more set-up runs.
        if (IsSkipped()) return;
        ofFill();
    }
};

// Top row red, green; bottom row blue, white.
ofImage quadrants() {
    const unsigned char rgb[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    ofImage image;
    image.setFromPixels(rgb, 2, 2, OF_IMAGE_COLOR);
    return image;
}

// Checks a two by two picture drawn as a square over the grey background. The fade is the alpha it
// was drawn with, from 0 to 1.
void expectQuadrants(const Frame& frame, int x, int y, int size, float fade) {
    auto faded = [&](Rgb c) {
        Rgb out;
        // Blends over the background's 50 and rounds to the nearest integer. At a fade of 128 /
        // 255, a component of 255 becomes 153 and one of 0 becomes 25.
        for (int i = 0; i < 3; ++i) out[i] = static_cast<int>(50 + (c[i] - 50) * fade + 0.5f);
        return out;
    };
    // For size 200 the samples lie 50 and 150 pixels in, at the centres of the stretched texels,
    // where smoothing between neighbours hardly changes the colour.
    int q = size / 4;
    EXPECT_TRUE(looksLike(frame.at(x + q, y + q), faded(red)));
    EXPECT_TRUE(looksLike(frame.at(x + 3 * q, y + q), faded(green)));
    EXPECT_TRUE(looksLike(frame.at(x + q, y + 3 * q), faded(blue)));
    EXPECT_TRUE(looksLike(frame.at(x + 3 * q, y + 3 * q), faded(white)));
    // Just outside the left and right edges, to catch a picture drawn too wide or shifted.
    EXPECT_TRUE(looksLike(frame.at(x - 2, y + q), grey));
    EXPECT_TRUE(looksLike(frame.at(x + size + 1, y + q), grey));
}

TEST_F(ImageDrawing, StretchedOverItsRectangleTopRowFirst) {
    ofImage image = quadrants();
    Frame frame = drawFrame([&] {
        ofSetColor(255, 255, 255);
        image.draw(100, 100, 200, 200);
    });
    // Texture rows taken in the wrong order would swap red with blue and green with white.
    expectQuadrants(frame, 100, 100, 200, 1.0f);
}

TEST_F(ImageDrawing, TintedAndFadedByTheCurrentColour) {
    ofImage image = quadrants();
    Frame faded = drawFrame([&] {
        ofSetColor(255, 255, 255, 128);
        image.draw(100, 100, 200, 200);
    });
    expectQuadrants(faded, 100, 100, 200, 128 / 255.0f);

    Frame tinted = drawFrame([&] {
        ofSetColor(255, 0, 0);
        image.draw(100, 100, 200, 200);
    });
    EXPECT_TRUE(looksLike(tinted.at(250, 250), red));   // white stays red
    // The tint multiplies each channel: (0, 255, 0) by (255, 0, 0) leaves black. It is opaque
    // black, so the grey behind does not show.
    EXPECT_TRUE(looksLike(tinted.at(250, 150), {0, 0, 0}));   // green loses everything
}

TEST_F(ImageDrawing, ChangesNoOtherState) {
    ofImage image = quadrants();
    Frame frame = drawFrame([&] {
        ofSetColor(255, 255, 255);
        image.draw(100, 100, 200, 200);
        ofSetColor(0, 0, 255, 128);      // plain colour, still blended, not textured
        ofRect(400, 100, 20, 20);
    });
    // Half-transparent blue over grey: red and green fall from 50 to 25, and blue rises to 50 +
    // 205 * 128 / 255, about 153. A texture still enabled or a lost blend mode would give other
    // numbers.
    EXPECT_TRUE(looksLike(frame.at(410, 110), {25, 25, 153}));
}

TEST_F(ImageDrawing, GreyAndAlphaLayoutsDraw) {
    // Each row is 2 bytes long, while GL by default expects rows to start on multiples of 4. An
    // upload that kept that default would take the second row from the wrong place, and the 100
    // checked below would not appear.
    const unsigned char greyPixels[] = {0, 200, 100, 255};
    // The two transparent texels are red as well, so only their alpha can keep them from showing.
    const unsigned char rgba[] = {255, 0, 0, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 255};
    ofImage grayImage, alphaImage;
    grayImage.setFromPixels(greyPixels, 2, 2, OF_IMAGE_GRAYSCALE);
    alphaImage.setFromPixels(rgba, 2, 2, OF_IMAGE_COLOR_ALPHA);
    Frame frame = drawFrame([&] {
        ofSetColor(255, 255, 255);
        grayImage.draw(100, 100, 200, 200);
        alphaImage.draw(400, 100, 200, 200);
    });
    EXPECT_TRUE(looksLike(frame.at(150, 150), {0, 0, 0}));
    EXPECT_TRUE(looksLike(frame.at(250, 150), {200, 200, 200}));
    EXPECT_TRUE(looksLike(frame.at(150, 250), {100, 100, 100}));
    EXPECT_TRUE(looksLike(frame.at(450, 150), red));
    EXPECT_TRUE(looksLike(frame.at(550, 150), grey));   // transparent texel
}

TEST_F(ImageDrawing, EmptyImageDrawsNothing) {
    ofImage empty;
    ofImage failed;
    // The failed load is part of the test: the object has to remain drawable, with no effect.
    EXPECT_FALSE(failed.loadImage("/nonexistent/picture.png"));
    Frame frame = drawFrame([&] {
        ofSetColor(255, 255, 255);
        empty.draw(100, 100, 200, 200);
        failed.draw(100, 100, 200, 200);
    });
    EXPECT_TRUE(looksLike(frame.at(200, 200), grey));
}

TEST_F(ImageDrawing, CopyKeepsItsOwnTexture) {
    ofImage copy;
    {
        ofImage original = quadrants();
        // Assignment here and construction on the next line cover both ways of copying. If they
        // shared one texture, its release at the end of the block would leave nothing for the draw
        // below.
        copy = original;
        ofImage second(original);
    }   // the original and the other copy release their textures here
    Frame frame = drawFrame([&] {
        ofSetColor(255, 255, 255);
        copy.draw(100, 100, 200, 200);
    });
    expectQuadrants(frame, 100, 100, 200, 1.0f);
}

TEST_F(ImageDrawing, LoadedFileDrawsWithItsTexture) {
    // The process id in the name keeps test processes that run at the same time off each other's
    // files.
    std::filesystem::path file = std::filesystem::temp_directory_path() /
                                 ("drawn-" + std::to_string(getpid()) + ".png");
    {
        // The stream lives in a block of its own so that the file is flushed and closed before
        // convert reads it.
        std::ofstream ppm(file.string() + ".ppm");
        // A plain-text PPM: 2 by 2 pixels with a maximum of 255, in the same order as quadrants().
        ppm << "P3 2 2 255\n255 0 0  0 255 0\n0 0 255  255 255 255\n";
    }
    std::string command = "convert " + file.string() + ".ppm " + file.string();
    ASSERT_EQ(std::system(command.c_str()), 0);
    ofImage image;
    ASSERT_TRUE(image.loadImage(file.string()));
    Frame frame = drawFrame([&] {
        ofSetColor(255, 255, 255);
        image.draw(100, 100, 200, 200);
    });
    expectQuadrants(frame, 100, 100, 200, 1.0f);
    std::filesystem::remove(file);
    std::filesystem::remove(file.string() + ".ppm");
}

TEST_F(ImageDrawing, ResizedAndMovedPicturesDrawFromTheirOwnTexture) {
    const unsigned char greenPixels[] = {0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0};
    ofImage resized;
    resized.setFromPixels(greenPixels, 2, 2, OF_IMAGE_COLOR);
    resized.resize(50, 20);
    ofImage source = quadrants();
    ofImage moved(std::move(source));
    Frame frame = drawFrame([&] {
        ofSetColor(255, 255, 255);
        resized.draw(400, 100);            // at its own, new size
        moved.draw(100, 100, 200, 200);
        source.draw(100, 400, 200, 200);   // left empty by the move
    });
    // At 50 by 20 the picture covers columns 400 to 449 and rows 100 to 119. The first sample is
    // just inside its far corner, the next two just past the right and bottom edges. At the old
    // size of 2 by 2, the first would be grey.
    EXPECT_TRUE(looksLike(frame.at(448, 118), green));
    EXPECT_TRUE(looksLike(frame.at(452, 118), grey));
    EXPECT_TRUE(looksLike(frame.at(448, 122), grey));
    expectQuadrants(frame, 100, 100, 200, 1.0f);
    // The middle of the area where the moved-from picture was drawn.
    EXPECT_TRUE(looksLike(frame.at(200, 500), grey));
}

// Pixels changed after the upload and then moved: the moved picture draws them, not the old texture.
TEST_F(ImageDrawing, MovedAfterAChangeDrawsTheNewPixels) {
    const unsigned char bluePixels[] = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255};
    ofImage changed = quadrants();
    // Uses updatePixels on a picture that already holds four colours, so its old and new contents
    // can be told apart.
    changed.updatePixels(bluePixels);
    ofImage moved(std::move(changed));
    ofImage assigned = quadrants();
    ofImage other = quadrants();
    other.updatePixels(bluePixels);
    // Move assignment onto a picture with pixels of its own, which have to give way to the blue
    // ones.
    assigned = std::move(other);
    Frame frame = drawFrame([&] {
        ofSetColor(255, 255, 255);
        moved.draw(100, 100, 200, 200);
        assigned.draw(400, 100, 200, 200);
    });
    // Both samples lie in the top left quadrant, which was red before the change, so an old
    // texture would show as red.
    EXPECT_TRUE(looksLike(frame.at(150, 150), blue));
    EXPECT_TRUE(looksLike(frame.at(450, 150), blue));
}

// The size that decides how far a picture is scaled on load is the screen's, not the window's.
TEST_F(ImageDrawing, ScreenSizeIsTheDisplaysAndTheTextureLimitIsKnown) {
    // A separate connection to the X server supplies the expected size, independently of the
    // toolkit. It must be non-null before the macros below look into it.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(ofGetScreenWidth(), DisplayWidth(display, DefaultScreen(display)));
    EXPECT_EQ(ofGetScreenHeight(), DisplayHeight(display, DefaultScreen(display)));
    XCloseDisplay(display);
    // The real limit depends on the driver, so only a lower bound can be checked.
    EXPECT_GE(ofGetMaxTextureSize(), 1024);
}
}  // namespace
