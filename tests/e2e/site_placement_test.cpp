// The scene fitted to its site: the real controller in-process on real GL under Xvfb, with the
// virtual camera's people through real OpenNI. For each setting the frame is read back and
// flakes are put down: silhouettes are drawn exactly where the placement puts the camera's
// people (bright inside them, dark background elsewhere), flakes put down on them there are
// touched and flakes clear of them are not; and a person who does not count (beyond the far
// limit, or with their centre outside the zone) is neither drawn nor touches a flake.

#include "Flake.h"
#include "TempFolder.h"
#include "gl_window.h"
#include "ofGraphicsSetup.h"
#include "ofAppGlutWindow.h"
#include "ofMain.h"
#include "testApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kW = 640, kH = 480;  // camera space, and the scene's

// A working folder like the project's, with plain dark backgrounds so that silhouettes stand out.
void enterWorkingFolder(TempFolder& folder) {
    const std::string root = folder.path();
    const std::string source = SNOWSCENE_SOURCE_DIR;
    const std::string make = "mkdir -p " + root + "/data/bgs && " + "convert -size 8x8 xc:'rgb(20,40,90)' " + root +
                             "/data/bgs/a.png && " + "cp " + root + "/data/bgs/a.png " + root + "/data/bgs/b.png && " +
                             "ln -s " + source + "/data/flakes " + root + "/data/flakes && " + "ln -s " + source +
                             "/data/sfx " + root + "/data/sfx && " + "cp " + source + "/data/SamplesConfig.xml " + root +
                             "/data/";
    ASSERT_EQ(std::system(make.c_str()), 0);
    folder.enter();
}

// The controller, with each drawn frame read back together with the labels it was drawn from.
class ReadBackApp : public testApp {
public:
    void draw() override {
        testApp::draw();
        ofEndCircleRun();
        frame = readBackBuffer();
        labels.assign(camera.userPixels, camera.userPixels + kW * kH);
    }
    Frame frame;
    std::vector<unsigned char> labels;
};

// A scene point brought into camera pixels by the placement; nobody beyond the picture.
int labelAt(const ReadBackApp& app, const site::Homography& sceneToCamera, double x, double y) {
    const site::Point p = sceneToCamera.map({x, y});
    if (!(p.x >= 0 && p.x < kW && p.y >= 0 && p.y < kH)) return 0;
    return app.labels[static_cast<int>(p.y) * kW + static_cast<int>(p.x)];
}

// Nobody anywhere within `reach` scene pixels of the point, and the same for somebody.
bool allAround(const ReadBackApp& app, const site::Homography& toCamera, double x, double y, double reach, bool on) {
    for (double dy = -reach; dy <= reach; dy += 2) {
        for (double dx = -reach; dx <= reach; dx += 2) {
            if (dx * dx + dy * dy > reach * reach) continue;
            if ((labelAt(app, toCamera, x + dx, y + dy) != 0) != on) return false;
        }
    }
    return true;
}

bool bright(const Rgb& pixel) { return pixel[0] > 100 && pixel[2] > 140; }

// Over the window on a coarse grid: the share of bright pixels well inside people, and well
// clear of them, as the placement maps the frame's labels.
// Also the share where the people would be were the picture placed as it comes, but are not
// now: nothing may be drawn there.
struct Shares {
    double inside = 0, outside = 0, unplaced = 0;
    int insideCount = 0, unplacedCount = 0;
};
Shares brightShares(const ReadBackApp& app) {
    const site::Homography toCamera = app.placement.cameraToScene().inverse();
    const double sx = static_cast<double>(kW) / app.frame.width, sy = static_cast<double>(kH) / app.frame.height;
    const site::Homography asItComes;
    int inside = 0, insideBright = 0, outside = 0, outsideBright = 0, unplaced = 0, unplacedBright = 0;
    for (int y = 60; y < app.frame.height; y += 7) {  // below the set-up view's lines, were it shown
        for (int x = 0; x < app.frame.width; x += 7) {
            const double px = x * sx, py = y * sy;
            const bool isBright = bright(app.frame.at(x, y));
            if (allAround(app, toCamera, px, py, 4, true)) {
                ++inside;
                insideBright += isBright;
            } else if (allAround(app, toCamera, px, py, 12, false)) {
                ++outside;
                outsideBright += isBright;
                if (allAround(app, asItComes, px, py, 4, true)) {
                    ++unplaced;
                    unplacedBright += isBright;
                }
            }
        }
    }
    Shares s;
    s.insideCount = inside;
    s.inside = inside ? static_cast<double>(insideBright) / inside : 0;
    s.outside = outside ? static_cast<double>(outsideBright) / outside : 0;
    s.unplacedCount = unplaced;
    s.unplaced = unplaced ? static_cast<double>(unplacedBright) / unplaced : 0;
    return s;
}

struct Put {
    Flake* flake;
    bool onSomeone;
};

// Flakes of radius 5 put down at rest in the scene: on people (the rim and 4 pixels beyond it
// on someone) and well clear of them (40 pixels beyond the rim).
std::vector<Put> putDownFlakes(ReadBackApp& app) {
    const site::Homography toCamera = app.placement.cameraToScene().inverse();
    std::vector<std::pair<ofPoint, bool>> spots;
    int on = 0, clear = 0;
    for (int y = 40; y < kH - 20; y += 11) {
        for (int x = 20; x < kW - 20; x += 11) {
            if (on < 15 && allAround(app, toCamera, x, y, 9, true)) {
                spots.push_back({ofPoint(x, y), true});
                ++on;
            } else if (clear < 15 && y > 100 && allAround(app, toCamera, x, y, 48, false)) {
                spots.push_back({ofPoint(x, y), false});
                ++clear;
            }
        }
    }
    std::vector<Put> put;
    const int before = app.flakeSystem.getParticleCount();
    app.spawnFlakes(static_cast<int>(spots.size()));
    for (size_t i = 0; i < spots.size(); ++i) {
        auto* flake = dynamic_cast<Flake*>(app.flakeSystem.particles[before + static_cast<int>(i)]);
        flake->pos = spots[i].first;
        flake->vel = ofPoint(0, 0, 0);
        flake->radius = 5;
        put.push_back({flake, spots[i].second});
    }
    return put;
}

struct SceneRun {
    ofAppGlutWindow* window = nullptr;
    ReadBackApp* app = nullptr;
};

// Someone of a fair size wholly in the picture.
bool wellInView(const ReadBackApp& app) {
    if (app.labels.empty()) return false;
    int count = 0;
    for (unsigned char u : app.labels) count += u != 0;
    if (count < 8000) return false;
    for (int y = 0; y < kH; ++y) {
        if (app.labels[y * kW] || app.labels[y * kW + kW - 1]) return false;
    }
    return true;
}

// The depths (millimetres) and picture fractions of the users' centres.
struct Centres {
    float nearest = 1e9f, farthest = 0;
    double lowestY = 1;
};
Centres centres(testApp& app) {
    Centres c;
    app.camera.lock();
    for (const ofxDepthCamera_Player* p : app.camera.players) {
        if (p->centerDepth <= 0) continue;
        c.nearest = std::min(c.nearest, p->centerDepth);
        c.farthest = std::max(c.farthest, p->centerDepth);
        c.lowestY = std::min(c.lowestY, static_cast<double>(p->centerOfMass.y) / kH);
    }
    app.camera.unlock();
    return c;
}

// Whether every user counts now, or (with `shown` false) nobody does.
bool countingIsAll(testApp& app, bool shown) {
    if (shown) return app.placement.counting() == nullptr;
    bool none = true;
    app.camera.lock();
    for (const ofxDepthCamera_Player* p : app.camera.players) none = none && !app.placement.countsUser(p->id);
    app.camera.unlock();
    return none;
}

// Sets the site, lets a few frames pass, and checks the frame and the flakes.
void expectPeople(SceneRun& run, const site::Site& where, bool shown, const char* what) {
    SCOPED_TRACE(what);
    ReadBackApp& app = *run.app;
    app.placement.set(where);
    for (int i = 0; i < 3; ++i) run.window->stepFrame();
    ASSERT_TRUE(countingIsAll(app, shown)) << "the people moved across the limit set for them";
    const Shares shares = brightShares(app);
    std::printf("%s: %d grid points on people, %.0f %% bright; %.0f %% bright clear of them; %d where they would be "
                "unplaced, %.0f %% bright\n",
                what, shares.insideCount, shares.inside * 100, shares.outside * 100, shares.unplacedCount,
                shares.unplaced * 100);
    ASSERT_GT(shares.insideCount, 20);
    // A silhouette is the user's largest outline: an arm the camera sees apart is labelled but
    // not drawn, so not every point on people is bright. Flakes and dust brighten the rest.
    if (shown) {
        EXPECT_GT(shares.inside, 0.6);
    } else {
        EXPECT_LT(shares.inside, 0.2);
    }
    EXPECT_LT(shares.outside, 0.2);
    if (shares.unplacedCount > 20) {
        EXPECT_LT(shares.unplaced, 0.2);
    }

    // People walk and turn: flakes are put down again until 3 or more found room on someone.
    const site::Homography toCamera = app.placement.cameraToScene().inverse();
    int on = 0, clear = 0, onTouched = 0, clearTouched = 0;
    for (int attempt = 0; attempt < 90 && (on < 3 || clear < 3); ++attempt) {
        std::vector<Put> put = putDownFlakes(app);
        run.window->stepFrame();
        // Only flakes that are where they were put in the frame they met too count, and only
        // while the people stay on the side of the limits they were on.
        if (!countingIsAll(app, shown)) continue;
        for (const Put& p : put) {
            if (!allAround(app, toCamera, p.flake->pos.x, p.flake->pos.y, p.onSomeone ? 7 : 40, p.onSomeone)) continue;
            const bool touched = p.flake->energy < 100;
            (p.onSomeone ? on : clear) += 1;
            (p.onSomeone ? onTouched : clearTouched) += touched;
        }
    }
    std::printf("%s: %d of %d flakes on people touched, %d of %d clear of them\n", what, onTouched, on, clearTouched,
                clear);
    EXPECT_GE(on, 3);
    EXPECT_GE(clear, 3);
    EXPECT_EQ(onTouched, shown ? on : 0);
    EXPECT_EQ(clearTouched, 0);
}

TEST(SitePlacement, PeopleAreDrawnAndMetWherePlacedAndOnlyWhileTheyCount) {
    if (!haveDisplay()) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    static auto* window = new ofAppGlutWindow();
    static auto* app = new ReadBackApp();
    ofSetupOpenGL(window, 1024, 768, OF_WINDOW);
    window->attachApp(app);
    TempFolder folder("site-placement");
    ASSERT_NO_FATAL_FAILURE(enterWorkingFolder(folder));
    ofSeedRandom(2026);
    app->setup();
    struct StopCamera {
        testApp* app;
        ~StopCamera() { app->camera.waitForThread(true); }
    } stopCamera{app};
    SceneRun run{window, app};

    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(150);
    // Someone broad enough to put flakes on, even with the picture squeezed into half the width.
    auto ready = [&] { return wellInView(*app) && centres(*app).nearest < 1e9f; };
    while (!ready() && std::chrono::steady_clock::now() < giveUp) window->stepFrame();
    ASSERT_TRUE(ready()) << "nobody in view";

    const Centres c = centres(*app);
    ASSERT_GT(c.nearest, 600.f) << "no centre of mass";
    std::printf("centres from %.0f to %.0f mm, highest at %.2f of the picture\n", c.nearest, c.farthest, c.lowestY);

    site::Site s;
    expectPeople(run, s, true, "as built");
    s.far = c.farthest / 1000 + 0.5;
    expectPeople(run, s, true, "far limit behind everyone");
    s.far = c.nearest / 1000 - 0.3;
    expectPeople(run, s, false, "far limit in front of everyone");
    s = site::Site{};
    s.zone = {0.01, 0.01, 0.99, 0.99};
    expectPeople(run, s, true, "zone around everyone's centre");
    s.zone = {0, 0, 1, c.lowestY - 0.1};
    expectPeople(run, s, false, "zone above everyone's centre");
    s = site::Site{};
    s.mirror = true;
    expectPeople(run, s, true, "mirrored");
    s = site::Site{};
    s.corners = {site::Point{0.5, 0}, site::Point{1, 0}, site::Point{1, 1}, site::Point{0.5, 1}};
    expectPeople(run, s, true, "on the right half");
    s.corners = {site::Point{0.1, 0.05}, site::Point{0.95, 0.2}, site::Point{0.8, 0.9}, site::Point{0.2, 0.7}};
    expectPeople(run, s, true, "tilted");
}

}  // namespace
