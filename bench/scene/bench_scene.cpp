// Median cost of the whole scene's frame: testApp::update(), and the display turn's drawing
// (clear, screen set-up, draw, finished by the GL, swap left out) at 1024x768 and at the
// screen's size, with four people in view of the virtual camera and the flakes of a few
// minutes of snowfall.
//
// Run from anywhere under an X server whose screen is 1920x1080:
//   xvfb-run -a -s '-screen 0 1920x1080x24' build/bin/bench_scene [WARM_UP_UPDATES]

#include "Figures.h"
#include "SceneBench.h"
#include "ofAppGlutWindow.h"
#include "ofAppRunner.h"
#include "ofGraphicsSetup.h"
#include "ofMain.h"
#include "testApp.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using bench::Clock;
using bench::ensureModuleRegistry;
using bench::median;
using bench::millisSince;
using bench::peopleInView;

constexpr int kPeople = 4;
// Four people are in view for about 8 s of the virtual camera's 72 s loop: the frames are
// gathered over as many loops as it takes, alternating the resolutions.
constexpr int kSamplesPerTurn = 25;     // measured frames before switching resolution
constexpr int kSamplesWanted = 100;     // per resolution
constexpr double kGiveUpSeconds = 900;

// The controller, timing its own update and its drawing while asked to.
class TimedApp : public testApp {
public:
    void update() override {
        auto start = Clock::now();
        testApp::update();
        updateMillis = millisSince(start);
    }

    // Clears and sets up the screen again inside the timed stretch (the display turn has done
    // both already, identically), so the figure is the display turn's drawing less its swap.
    void draw() override {
        glFinish();
        auto start = Clock::now();
        ofClearFrame(ofGetWidth(), ofGetHeight());
        ofSetupScreen(ofGetWidth(), ofGetHeight());
        testApp::draw();
        ofEndCircleRun();
        glFinish();   // the software renderer draws only when asked to finish
        drawMillis = millisSince(start);
    }

    double updateMillis = 0, drawMillis = 0;
};

struct Resolution {
    explicit Resolution(bool fullscreen) : fullscreen(fullscreen) {}
    bool fullscreen;
    int width = 0, height = 0;   // as the window reported them while measured
    std::vector<double> update, draw;
    std::vector<int> flakes;
};

class Bench {
public:
    Bench(ofAppGlutWindow& window, TimedApp& app) : window(window), app(app) {}

    void warmUp(int updates) {
        for (int i = 0; i < updates; ++i) {
            app.update();
            if (i % 60 == 59) window.stepFrame();
            if (i % 1000 == 999) std::printf("  %5d updates: %d flakes\n", i + 1, app.flakeSystem.getParticleCount());
        }
    }

    // Measures frames with four people in view, alternating the two resolutions.
    bool run(Resolution& windowed, Resolution& fullscreen) {
        auto start = Clock::now();
        Resolution* current = &windowed;
        switchTo(*current);
        int taken = 0;
        while (windowed.update.size() < kSamplesWanted || fullscreen.update.size() < kSamplesWanted) {
            if (millisSince(start) > kGiveUpSeconds * 1000) return false;
            measureFrame(*current, taken);
            if (taken >= kSamplesPerTurn) {
                current = current == &windowed ? &fullscreen : &windowed;
                switchTo(*current);
                taken = 0;
            }
        }
        return true;
    }

private:
    void switchTo(const Resolution& resolution) {
        window.setFullscreen(resolution.fullscreen);
        // The window system answers a few frames later.
        for (int i = 0; i < 10; ++i) window.stepFrame();
    }

    void measureFrame(Resolution& resolution, int& taken) {
        window.stepFrame();
        if (peopleInView(app) != kPeople) return;
        resolution.width = ofGetWidth();
        resolution.height = ofGetHeight();
        resolution.update.push_back(app.updateMillis);
        resolution.draw.push_back(app.drawMillis);
        resolution.flakes.push_back(app.flakeSystem.getParticleCount());
        ++taken;
    }

    ofAppGlutWindow& window;
    TimedApp& app;
};

void report(const Resolution& r, bench::SampleCheck& check) {
    if (!check.enough(std::to_string(r.width) + "x" + std::to_string(r.height), r.update.size(), kSamplesWanted)) return;
    std::printf("%4dx%-4d  update %6.2f ms   draw %6.2f ms   (%zu frames, %d..%d flakes)\n", r.width, r.height,
                median(r.update), median(r.draw), r.update.size(),
                r.flakes.empty() ? 0 : *std::min_element(r.flakes.begin(), r.flakes.end()),
                r.flakes.empty() ? 0 : *std::max_element(r.flakes.begin(), r.flakes.end()));
}

}  // namespace

int main(int argc, char** argv) {
    // Flakes fall slowly through their damping: their number levels off after a few thousand
    // updates. 6000 updates are 100 s of snowfall at 60 frames a second.
    int warmUpUpdates = argc > 1 ? std::atoi(argv[1]) : 6000;
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "bench_scene needs a display: xvfb-run -a -s '-screen 0 1920x1080x24' %s\n", argv[0]);
        return 1;
    }
    if (!ensureModuleRegistry() || chdir(SNOWSCENE_SOURCE_DIR) != 0) {
        std::fprintf(stderr, "bench_scene: cannot set up the OpenNI module registry or enter the project root\n");
        return 1;
    }

    // Both live for the whole process: the window keeps calling into the app.
    auto* window = new ofAppGlutWindow();
    auto* app = new TimedApp();
    ofSetupOpenGL(window, 1024, 768, OF_WINDOW);
    window->attachApp(app);
    ofSeedRandom(20261217);
    ofResetElapsedTimeCounter();
    app->setup();
    window->setFrameRate(0);   // no pacing: frames follow each other at once
    ofSetFrameHold(nullptr);   // nor holds for camera frames

    Bench bench(*window, *app);
    auto start = Clock::now();
    bench.warmUp(warmUpUpdates);
    std::printf("warm-up: %d updates in %.1f s, %d flakes\n", warmUpUpdates, millisSince(start) / 1000,
                app->flakeSystem.getParticleCount());

    Resolution windowed(false), fullscreen(true);
    bool complete = bench.run(windowed, fullscreen);
    std::printf("medians over frames with %d people in view:\n", kPeople);
    bench::SampleCheck check;
    report(windowed, check);
    report(fullscreen, check);
    if (!complete) std::printf("(gave up waiting for four people before %d frames each)\n", kSamplesWanted);
    std::fflush(stdout);
    // Leave without the exit handlers: the camera's worker and the audio device go with the process.
    _exit(complete && !check.anyShort() ? 0 : 1);
}
