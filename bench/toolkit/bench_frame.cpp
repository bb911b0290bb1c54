// Median cost of one turn of the frame loop (update, clear, draw, swap) at 1024 by 768 with
// the limiter off: an empty frame, and a frame with a full-window picture, 500 translucent
// discs and 30 rotated, faded pictures (the scene's load without the camera).
// Run under a display: xvfb-run -a -s "-screen 0 1920x1080x24" build/bin/bench_frame

#include "ofAppGlutWindow.h"
#include "ofMain.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
struct Disc { float x, y, radius; };
struct Flake { float x, y, radius, angle; int alpha; };

// With no scene set, draw() does nothing, so one app serves both the bare clear-and-swap baseline
// and the loaded frames.
class BenchApp : public ofBaseApp {
public:
    std::function<void()> scene;
    void draw() override { if (scene) scene(); }
};

// Red grows to the right and green downwards, with blue constant. The integer scaling stops short
// of 255: at x = 1023 of 1024 it gives 1023 * 255 / 1024 = 254.
ofImage gradientPicture(int w, int h) {
    std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            unsigned char* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            p[0] = static_cast<unsigned char>(x * 255 / w);
            p[1] = static_cast<unsigned char>(y * 255 / h);
            p[2] = 128;
        }
    }
    ofImage image;
    image.setFromPixels(rgb.data(), w, h, OF_IMAGE_COLOR);
    return image;
}

// A white disc in a square that is transparent outside it. Colour is white everywhere, so alpha
// alone gives the shape. For size 64 the limit is a squared distance of 1024 from (32, 32): pixel
// (32, 0) reaches exactly 1024 and stays transparent, (32, 1) has 961 and is opaque.
ofImage flakePicture(int size) {
    std::vector<unsigned char> rgba(static_cast<size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            float dx = x - size / 2.0f, dy = y - size / 2.0f;
            unsigned char* p = &rgba[(static_cast<size_t>(y) * size + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = dx * dx + dy * dy < size * size / 4.0f ? 255 : 0;
        }
    }
    ofImage image;
    image.setFromPixels(rgba.data(), size, size, OF_IMAGE_COLOR_ALPHA);
    return image;
}

// Times whole turns of the loop with whatever scene the app currently holds. It takes the element
// at half the count, so 300 frames give index 150, the upper of the two middle values. At least
// one frame is required, since an empty list has no such element.
double medianFrameMillis(ofAppGlutWindow& window, int frames) {
    std::vector<double> costs;
    for (int i = 0; i < frames; ++i) {
        auto start = std::chrono::steady_clock::now();
        window.stepFrame();
        costs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(costs.begin(), costs.end());
    return costs[costs.size() / 2];
}
}  // namespace

int main() {
    ofAppGlutWindow window;
    ofSetupOpenGL(&window, 1024, 768, OF_WINDOW);
    BenchApp app;
    window.attachApp(&app);
    ofSetFrameRate(0);
    ofBackground(50, 50, 50);
    ofEnableAlphaBlending();
    // A fixed seed gives each run the same layout, so that figures can be compared between runs.
    ofSeedRandom(1);

    ofImage background = gradientPicture(1024, 768);
    ofImage flake = flakePicture(64);
    std::vector<Disc> discs(500);
    // Braced initialisers are evaluated left to right, so the random numbers go to x, y and radius
    // in that order. Radii run from 3.2 to 6.4 pixels.
    for (Disc& d : discs) d = {ofRandom(0, 1024), ofRandom(0, 768), ofRandom(2, 4) * 1.6f};
    std::vector<Flake> flakes(30);
    for (Flake& f : flakes) {
        f = {ofRandom(0, 1024), ofRandom(0, 768), ofRandom(10, 20) * 1.6f, ofRandom(0, 360),
             static_cast<int>(ofRandom(100, 230))};
    }

    for (int i = 0; i < 20; ++i) window.stepFrame();   // mapped, warmed up
    const int frames = 300;
    // Has to come before the first scene is assigned, as the empty draw is what makes this the
    // baseline.
    double empty = medianFrameMillis(window, frames);

    // The scene lambdas capture by reference, so the pictures and vectors of main must stay alive
    // and unmoved while frames are stepped.
    auto drawBackground = [&] {
        ofSetColor(255, 255, 255);
        background.draw(0, 0, ofGetWidth(), ofGetHeight());
    };
    auto drawDiscs = [&] {
        ofSetColor(255, 255, 255, 40);
        ofFill();
        for (const Disc& d : discs) ofCircle(d.x, d.y, d.radius);
    };
    auto drawFlakes = [&] {
        for (const Flake& f : flakes) {
            ofPushMatrix();
            // Translating before rotating, then drawing from minus the radius, turns each picture
            // about its own centre instead of the window's corner.
            ofTranslate(f.x, f.y, 0);
            ofRotate(f.angle, 0, 0, 1);
            ofSetColor(255, 255, 255, f.alpha);
            flake.draw(-f.radius, -f.radius, 2 * f.radius, 2 * f.radius);
            ofPopMatrix();
        }
    };
    app.scene = drawBackground;
    double pictureOnly = medianFrameMillis(window, frames);
    app.scene = drawDiscs;
    double discsOnly = medianFrameMillis(window, frames);
    app.scene = drawFlakes;
    double flakesOnly = medianFrameMillis(window, frames);
    // The opaque picture goes first because it covers the window; the translucent discs and
    // pictures then blend over it.
    app.scene = [&] {
        drawBackground();
        drawDiscs();
        drawFlakes();
    };
    double full = medianFrameMillis(window, frames);

    std::printf("frame at %dx%d, median of %d frames\n", ofGetWidth(), ofGetHeight(), frames);
    std::printf("  empty frame:                                   %7.3f ms\n", empty);
    std::printf("  full-window picture only:                      %7.3f ms\n", pictureOnly);
    std::printf("  500 discs only:                                %7.3f ms\n", discsOnly);
    std::printf("  30 rotated pictures only:                      %7.3f ms\n", flakesOnly);
    std::printf("  picture + 500 discs + 30 rotated pictures:     %7.3f ms\n", full);
    std::printf("  ratio:                                         %7.2f\n", full / empty);
    return 0;
}
