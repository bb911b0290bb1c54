// Several cameras on one wall, in-process on real GL: the controller with two virtual cameras
// side by side, each in its half of the window. Flakes put down on either camera's people are
// touched, and flakes clear of everybody are not.

#include "Flake.h"
#include "TempFolder.h"
#include "gl_window.h"
#include "ofAppGlutWindow.h"
#include "ofMain.h"
#include "testApp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kW = 640, kH = 480;  // each camera's pixels

// Fills the folder with what the app loads: two copies of one generated background, links to the
// flake and sound folders, and its own copy of the configuration. The commands are joined with &&,
// so a step that fails gives a nonzero status and the folder is not entered. The ASSERT leaves
// only this function, so the caller must check for a fatal failure itself.
void enterWorkingFolder(TempFolder& folder) {
    const std::string root = folder.path();
    const std::string source = SNOWSCENE_SOURCE_DIR;
    const std::string make = "mkdir -p " + root + "/data/bgs && convert -size 8x8 xc:'rgb(20,40,90)' " + root +
                             "/data/bgs/a.png && cp " + root + "/data/bgs/a.png " + root + "/data/bgs/b.png && ln -s " +
                             source + "/data/flakes " + root + "/data/flakes && ln -s " + source + "/data/sfx " + root +
                             "/data/sfx && cp " + source + "/data/SamplesConfig.xml " + root + "/data/";
    ASSERT_EQ(std::system(make.c_str()), 0);
    folder.enter();
}

// The controller, keeping each camera's labels of the frame drawn.
class WallApp : public testApp {
public:
    explicit WallApp(const Settings& settings) : testApp(settings) {}
    void draw() override {
        testApp::draw();
        // Copied after the base draw, so the labels belong to the frame just drawn. A camera with
        // no map keeps its earlier labels, or stays empty if it never had one.
        labels.resize(cameraCount());
        for (size_t i = 0; i < cameraCount(); ++i) {
            const unsigned char* map = cameraAt(i).userPixels;
            if (map) labels[i].assign(map, map + kW * kH);
        }
    }
    std::vector<std::vector<unsigned char>> labels;
};

// Camera `camera`'s label under scene point (x, y); nobody beyond its picture.
int labelAt(WallApp& app, size_t camera, double x, double y) {
    // Without labels the answer is nobody, so such a camera never rules out a clear spot.
    if (camera >= app.labels.size() || app.labels[camera].empty()) return 0;
    const site::Point p = app.placementAt(camera).cameraToScene().inverse().map({x, y});
    // Written as a negated range so that NaN is refused too. What passes is not negative, so the
    // casts below round down: (10.7, 2.3) reads index 2 * 640 + 10 = 1290.
    if (!(p.x >= 0 && p.x < kW && p.y >= 0 && p.y < kH)) return 0;
    return app.labels[camera][static_cast<int>(p.y) * kW + static_cast<int>(p.x)];
}

// Whether every point within `reach` scene pixels is on somebody of `camera` (`on`), or on
// nobody of any camera.
bool allAround(WallApp& app, int camera, double x, double y, double reach, bool on) {
    // Samples a grid of 1.5 pixel steps, cut to a disc by the test below. It starts at -reach, so
    // reach 5 probes -5, -3.5, -2, -0.5, 1, 2.5 and 4, not the centre itself.
    for (double dy = -reach; dy <= reach; dy += 1.5) {
        for (double dx = -reach; dx <= reach; dx += 1.5) {
            if (dx * dx + dy * dy > reach * reach) continue;
            if (on && labelAt(app, camera, x + dx, y + dy) == 0) return false;
            // Looks at both cameras and ignores `camera`, which is why callers may pass -1 here.
            if (!on && (labelAt(app, 0, x + dx, y + dy) != 0 || labelAt(app, 1, x + dx, y + dy) != 0)) return false;
        }
    }
    return true;
}

struct Put {
    Flake* flake;
    int camera;  // whose person it is on; -1: clear of everybody
};

// Picks up to ten spots for each camera and ten clear ones from the labels of the last drawn
// frame, then spawns one flake per spot and moves it there. A spot that suits both cameras goes to
// camera 0 while it has room.
std::vector<Put> putDownFlakes(WallApp& app) {
    std::vector<std::pair<ofPoint, int>> spots;
    int on[2] = {0, 0}, clear = 0;
    for (int y = 20; y < kH - 10; y += 7) {
        for (int x = 10; x < app.sceneWidth() - 10; x += 7) {
            bool taken = false;
            for (int c = 0; c < 2 && !taken; ++c) {
                if (on[c] < 10 && allAround(app, c, x, y, 5, true)) {
                    spots.push_back({ofPoint(x, y), c});
                    ++on[c];
                    taken = true;
                }
            }
            // Wider than the 25 pixels asked for after the next frame, which leaves people room to
            // move in between.
            if (!taken && clear < 10 && allAround(app, -1, x, y, 30, false)) {
                spots.push_back({ofPoint(x, y), -1});
                ++clear;
            }
        }
    }
    std::vector<Put> put;
    // Taken before spawning, as the new flakes are expected at the end of the list: with 200 there
    // already, spot 3 gets particle 203.
    const int before = app.flakeSystem.getParticleCount();
    app.spawnFlakes(static_cast<int>(spots.size()));
    for (size_t i = 0; i < spots.size(); ++i) {
        auto* flake = dynamic_cast<Flake*>(app.flakeSystem.particles[before + static_cast<int>(i)]);
        flake->pos = spots[i].first;
        flake->vel = ofPoint(0, 0, 0);
        flake->radius = 3;
        put.push_back({flake, spots[i].second});
    }
    return put;
}

TEST(CameraWallFlakes, FlakesBounceOffEitherCamerasPeople) {
    if (!haveDisplay()) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    static auto* window = new ofAppGlutWindow();
    Settings settings;
    settings.windowed = true;
    settings.cameras = {CameraChoice{CameraKind::Virtual, ""}, CameraChoice{CameraKind::Virtual, ""}};
    static auto* app = new WallApp(settings);
    ofSetupOpenGL(window, 1024, 768, OF_WINDOW);
    window->attachApp(app);
    TempFolder folder("wall-flakes");
    ASSERT_NO_FATAL_FAILURE(enterWorkingFolder(folder));
    ofSeedRandom(2026);
    app->setup();
    // Runs on a failed ASSERT as well. Declared after `folder`, it is destroyed first, so the
    // camera threads end before the folder object goes.
    struct StopCameras {
        WallApp* app;
        ~StopCameras() {
            for (size_t i = 0; i < app->cameraCount(); ++i) app->cameraAt(i).waitForThread(true);
        }
    } stop{app};
    ASSERT_EQ(app->cameraCount(), 2u);

    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(150);
    int on[2] = {0, 0}, onTouched[2] = {0, 0}, clear = 0, clearTouched = 0;
    while ((on[0] < 3 || on[1] < 3 || clear < 3) && std::chrono::steady_clock::now() < giveUp) {
        // This step refreshes the labels that the spots are chosen from; the second one lets the
        // flakes meet the people and redraws the labels they are checked against.
        window->stepFrame();
        std::vector<Put> put = putDownFlakes(*app);
        if (put.empty()) continue;
        window->stepFrame();
        // Only flakes still where they were put in the frame they met count: people walk.
        for (const Put& p : put) {
            const bool onSomeone = p.camera >= 0;
            if (!allAround(*app, p.camera, p.flake->pos.x, p.flake->pos.y, onSomeone ? 4 : 25, onSomeone)) continue;
            // Holds only if a newly spawned flake starts with an energy of at least 100.
            const bool touched = p.flake->energy < 100;
            if (onSomeone) {
                ++on[p.camera];
                onTouched[p.camera] += touched;
            } else {
                ++clear;
                clearTouched += touched;
            }
        }
    }
    std::printf("flakes on camera 1's people touched %d of %d, on camera 2's %d of %d, clear of them %d of %d\n",
                onTouched[0], on[0], onTouched[1], on[1], clearTouched, clear);
    // Without these minimums, a run that timed out with no flakes counted would pass the
    // comparisons below as 0 of 0.
    EXPECT_GE(on[0], 3);
    EXPECT_GE(on[1], 3);
    EXPECT_GE(clear, 3);
    EXPECT_EQ(onTouched[0], on[0]);
    EXPECT_EQ(onTouched[1], on[1]);
    EXPECT_EQ(clearTouched, 0);
}

}  // namespace
