// Flakes bounce off people: the real controller in-process on real GL under Xvfb, the virtual
// camera through real OpenNI with its people, and its own frame loop. Flakes are put down on
// the heads and beside the bodies of the people the camera sees, others well away from them;
// one frame later the touched ones have been pushed away from the person and have spent energy,
// and soon after, those on the heads have risen while the others keep falling.

#include "Flake.h"
#include "TempFolder.h"
#include "gl_window.h"
#include "ofAppGlutWindow.h"
#include "ofMain.h"
#include "testApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kW = 640, kH = 480;   // camera space
constexpr double kPi = 3.14159265358979323846;

// A working folder like the project's, with plain backgrounds; the camera configuration and
// the pictures are the project's own.
void enterWorkingFolder(TempFolder& folder) {
    const std::string root = folder.path();
    const std::string source = SNOWSCENE_SOURCE_DIR;
    const std::string make = "mkdir -p " + root + "/data/bgs && " +
                             "convert -size 8x8 xc:'rgb(20,40,90)' " + root + "/data/bgs/a.png && " +
                             "cp " + root + "/data/bgs/a.png " + root + "/data/bgs/b.png && " +
                             "ln -s " + source + "/data/flakes " + root + "/data/flakes && " +
                             "ln -s " + source + "/data/sfx " + root + "/data/sfx && " +
                             "cp " + source + "/data/SamplesConfig.xml " + root + "/data/";
    ASSERT_EQ(std::system(make.c_str()), 0);
    folder.enter();
}

float dot(const ofPoint& a, const ofPoint& b) { return a.x * b.x + a.y * b.y; }

bool labelled(const unsigned char* users, float x, float y) {
    const int px = static_cast<int>(std::floor(x)), py = static_cast<int>(std::floor(y));
    return px >= 0 && py >= 0 && px < kW && py < kH && users[py * kW + px] != 0;
}

// Where a circle meets the people: the share of 72 points on it that lie on someone, and the
// mean of those points.
struct Contact {
    float share = 0;
    ofPoint centre;
};
Contact contact(const unsigned char* users, const ofPoint& at, float radius) {
    Contact c;
    int on = 0;
    for (int i = 0; i < 72; ++i) {
        const double a = i * 2 * kPi / 72;
        const float x = at.x + radius * static_cast<float>(std::cos(a));
        const float y = at.y + radius * static_cast<float>(std::sin(a));
        if (!labelled(users, x, y)) continue;
        ++on;
        c.centre += ofPoint(x, y, 0);
    }
    c.share = on / 72.f;
    if (on > 0) c.centre = c.centre / static_cast<float>(on);
    return c;
}

// Nobody within `margin` of the disc.
bool clearOfPeople(const unsigned char* users, const ofPoint& at, float radius, float margin) {
    const float reach = radius + margin;
    for (float y = at.y - reach; y <= at.y + reach; y += 1)
        for (float x = at.x - reach; x <= at.x + reach; x += 1)
            if ((x - at.x) * (x - at.x) + (y - at.y) * (y - at.y) <= reach * reach && labelled(users, x, y)) return false;
    return true;
}

int labelledCount(const unsigned char* users) {
    return static_cast<int>(std::count_if(users, users + kW * kH, [](unsigned char u) { return u != 0; }));
}

// Someone of a fair size in the picture, and nobody cut by its left or right side.
bool wellInView(const unsigned char* users) {
    if (labelledCount(users) < 8000) return false;
    for (int y = 0; y < kH; ++y)
        for (int x : {0, 1, 2, kW - 3, kW - 2, kW - 1})
            if (users[y * kW + x]) return false;
    return true;
}

// Per axis, the median of the labelled pixels: a depth camera's labels fray at the edges (a
// few pixels at the feet come and go with the sensor's noise), which moves a mean by pixels
// while the people stand.
ofPoint centreOfPeople(const unsigned char* users) {
    std::vector<float> xs, ys;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (users[y * kW + x]) xs.push_back(static_cast<float>(x)), ys.push_back(static_cast<float>(y));
    if (xs.empty()) return ofPoint();
    std::nth_element(xs.begin(), xs.begin() + xs.size() / 2, xs.end());
    std::nth_element(ys.begin(), ys.begin() + ys.size() / 2, ys.end());
    return ofPoint(xs[xs.size() / 2], ys[ys.size() / 2]);
}

// The people's extent, leaving out columns and rows with only a few frayed pixels.
struct Extent {
    int left = kW, right = -1, top = kH, bottom = -1;
};
Extent extentOfPeople(const unsigned char* users) {
    std::vector<int> perColumn(kW, 0), perRow(kH, 0);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (users[y * kW + x]) ++perColumn[x], ++perRow[y];
    constexpr int kFray = 4;
    Extent e;
    for (int x = 0; x < kW; ++x)
        if (perColumn[x] > kFray) e.left = std::min(e.left, x), e.right = std::max(e.right, x);
    for (int y = 0; y < kH; ++y)
        if (perRow[y] > kFray) e.top = std::min(e.top, y), e.bottom = std::max(e.bottom, y);
    return e;
}

// Spots high up beside everybody: 60 pixels clear of the people's sides, 40 of anyone.
std::vector<ofPoint> clearSpotsHighUp(const unsigned char* users, const Extent& extent) {
    std::vector<ofPoint> spots;
    for (int x = 25; x < kW - 25; x += 45) {
        if (x > extent.left - 60 && x < extent.right + 60) continue;
        const ofPoint spot(static_cast<float>(x), 60, 0);
        if (clearOfPeople(users, spot, 20, 40)) spots.push_back(spot);
    }
    return spots;
}

constexpr size_t kStillFrames = 12;

struct Placed {
    Flake* flake;
    ofPoint start;
    bool onTop;   // put down on someone's head or shoulders
};

bool stillThere(const testApp& app, const Flake* flake) {
    return std::find(app.flakeSystem.particles.begin(), app.flakeSystem.particles.end(), flake) !=
           app.flakeSystem.particles.end();
}

std::string about(const Placed& p, const Contact& c) {
    std::ostringstream text;
    text << "flake placed at (" << p.start.x << ", " << p.start.y << ") radius " << p.flake->radius << ", "
         << c.share * 100 << " % of its rim on someone";
    return text.str();
}

// One run of the scene, shared by the steps below in order; each step states its one rule.
struct SceneRun {
    ofAppGlutWindow* window = nullptr;
    testApp* app = nullptr;
    int frames = 0;                          // stepped before the flakes were put down
    const unsigned char* users = nullptr;    // the camera's map, refreshed in place every frame
    std::vector<Placed> placed;
    std::vector<const Flake*> crowded;       // overlapping another flake when put down
    std::vector<Contact> contacts;           // of each flake placed, one frame on
    int touched = 0, untouched = 0;          // counted by the rules one frame on
    std::vector<Placed> bounced;             // on top of someone and sent upwards

    bool isCrowded(const Flake* flake) const {
        return std::find(crowded.begin(), crowded.end(), flake) != crowded.end();
    }
};

// Step 1. Someone stands still wholly in the picture: a fair size (8000 pixels), nobody in the
// three columns at either side, and the centre of everyone moved at most 1.5 pixels over the
// last 12 frames (standing, well under a walking pace); and the people leave room high up beside
// them for four flakes or more, so that at least three of them meet no other flake either.
// People walk in a couple of seconds into the camera's script; the 150 s only guards a hang.
void waitForSomeoneStandingStill(SceneRun& run) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(150);
    std::vector<ofPoint> centres;   // of everyone labelled, one per frame
    auto standingStill = [&] {
        const unsigned char* users = run.app->camera.userPixels;
        if (!wellInView(users) || centres.size() < kStillFrames) return false;
        if (clearSpotsHighUp(users, extentOfPeople(users)).size() < 4) return false;
        for (size_t i = centres.size() - kStillFrames; i < centres.size(); ++i) {
            const ofPoint moved = centres[i] - centres.back();
            if (dot(moved, moved) > 1.5f * 1.5f) return false;
        }
        return true;
    };
    while (!standingStill() && std::chrono::steady_clock::now() < giveUp) {
        run.window->stepFrame();
        ++run.frames;
        centres.push_back(centreOfPeople(run.app->camera.userPixels));
    }
    // Below this is always the map the last frame tested the flakes against.
    run.users = run.app->camera.userPixels;
    ASSERT_TRUE(standingStill()) << "nobody standing still in view after " << run.frames << " frames";
}

// Step 2. Flakes are put down, falling at 1 pixel a frame: centred on the outline, so that about
// half the rim lies on the person, on top (at the crown and across the shoulders, 45 pixels
// apart) and beside the bodies (left and right); and high up beside everybody (60 pixels clear
// of the people's sides, 40 of anyone), so that nothing bounced off someone comes their way.
// Every flake asked for is made.
void putDownFlakes(SceneRun& run) {
    const unsigned char* users = run.users;
    std::vector<std::pair<ofPoint, bool>> spots;   // where, and whether on top of someone
    const Extent extent = extentOfPeople(users);
    const int left = extent.left, right = extent.right, top = extent.top, bottom = extent.bottom;
    auto topOf = [&](int x) {
        int y = 0;
        while (y < kH && !users[y * kW + x]) ++y;
        return y;
    };
    int crown = left;
    for (int x = left; x <= right; ++x) crown = topOf(x) < topOf(crown) ? x : crown;
    std::vector<int> columns{crown};
    for (int x = left + 8; x <= right - 8; x += 45) {
        if (std::abs(x - crown) >= 40) columns.push_back(x);
    }
    for (int x : columns) {
        const int y = topOf(x);
        if (y < kH && y > 25) spots.push_back({ofPoint(static_cast<float>(x), static_cast<float>(y), 0), true});
    }
    for (int y = top + (bottom - top) / 2; y < bottom - 10; y += 45) {
        int x = 0;
        while (x < kW && !users[y * kW + x]) ++x;
        if (x > 25 && x < kW) spots.push_back({ofPoint(static_cast<float>(x), static_cast<float>(y), 0), false});
        x = kW - 1;
        while (x >= 0 && !users[y * kW + x]) --x;
        if (x >= 0 && x < kW - 25) spots.push_back({ofPoint(static_cast<float>(x), static_cast<float>(y), 0), false});
    }
    for (const ofPoint& spot : clearSpotsHighUp(users, extent)) spots.push_back({spot, false});

    testApp& app = *run.app;
    const int before = app.flakeSystem.getParticleCount();
    app.spawnFlakes(static_cast<int>(spots.size()));
    ASSERT_EQ(app.flakeSystem.getParticleCount(), before + static_cast<int>(spots.size()));
    for (size_t i = 0; i < spots.size(); ++i) {
        auto* flake = dynamic_cast<Flake*>(app.flakeSystem.particles[before + i]);
        ASSERT_NE(flake, nullptr);
        flake->pos = spots[i].first;
        flake->vel = ofPoint(0, 1, 0);   // falling
        run.placed.push_back({flake, spots[i].first, spots[i].second});
    }

    // A flake overlapping another flake is pushed by it too (flakes collide with each other),
    // so only flakes apart from every other flake are held to "clear ones just fall".
    auto apartFromOtherFlakes = [&](const Flake* flake) {
        for (const BaseParticle* other : app.flakeSystem.particles) {
            if (other == flake) continue;
            const float reach = flake->radius + other->radius + 2;
            if (std::fabs(other->pos.x - flake->pos.x) < reach && std::fabs(other->pos.y - flake->pos.y) < reach)
                return false;
        }
        return true;
    };
    for (const Placed& p : run.placed)
        if (!apartFromOtherFlakes(p.flake)) run.crowded.push_back(p.flake);
}

// Step 3. One frame on: the camera's newest map comes in, then the flakes are tested against
// it. Every flake put down is still there, and where its rim met the people is noted for
// steps 3a to 3c.
void oneFrameLater(SceneRun& run) {
    run.window->stepFrame();
    for (const Placed& p : run.placed) {
        ASSERT_TRUE(stillThere(*run.app, p.flake));
        run.contacts.push_back(contact(run.users, p.start, p.flake->radius));
    }
}

// Step 3a. A flake with a fifth or more of its rim on someone has been touched, and its energy is
// down to 75 or less: a touch takes 25 of its 100.
void touchedHaveSpentEnergy(SceneRun& run) {
    for (size_t i = 0; i < run.placed.size(); ++i) {
        const Placed& p = run.placed[i];
        SCOPED_TRACE(about(p, run.contacts[i]));
        if (run.contacts[i].share >= 0.2f) {
            ++run.touched;
            EXPECT_LE(p.flake->energy, 75.f);
        }
    }
}

// Step 3b. A flake clear of everyone by 3 pixels and apart from other flakes just falls: energy
// still 100, and falling faster than 0.5 pixel a frame (it was put down at 1). At least 3 of
// them, so that the rule was held to more than a chance flake.
void clearOnesJustFall(SceneRun& run) {
    int untouched = 0;
    for (size_t i = 0; i < run.placed.size(); ++i) {
        const Placed& p = run.placed[i];
        SCOPED_TRACE(about(p, run.contacts[i]));
        if (run.contacts[i].share >= 0.2f) continue;
        if (!clearOfPeople(run.users, p.start, p.flake->radius, 3) || run.isCrowded(p.flake)) continue;
        ++untouched;
        EXPECT_EQ(p.flake->energy, 100.f);
        EXPECT_GT(p.flake->vel.y, 0.5f);
    }
    run.untouched = untouched;
    EXPECT_GE(untouched, 3);
}

// Step 3c. A flake touched on one side only (at most 70 % of its rim on someone, and the touch's
// centre at least 0.4 radius off the flake's) is pushed off that side: it gained more than 0.25
// pixel a frame of speed away from the touch. A flake all but inside, or between an arm and
// the body, is pushed from both sides at once and has no such direction. At least 3 of them,
// and at least one on top of someone now on its way up (faster than 0.5 pixel a frame), for
// the next step.
void oneSidedArePushedOff(SceneRun& run) {
    int pushedOff = 0;
    for (size_t i = 0; i < run.placed.size(); ++i) {
        const Placed& p = run.placed[i];
        const Contact& c = run.contacts[i];
        SCOPED_TRACE(about(p, c));
        if (c.share < 0.2f) continue;
        ofPoint away = p.start - c.centre;
        const float offCentre = std::sqrt(dot(away, away));
        if (c.share > 0.7f || offCentre < 0.4f * p.flake->radius) continue;
        away = away / offCentre;
        ++pushedOff;
        const ofPoint gained = p.flake->vel - ofPoint(0, 1, 0);
        EXPECT_GT(dot(gained, away), 0.25f) << "gained (" << gained.x << ", " << gained.y << ")";
        if (p.onTop && p.flake->vel.y < -0.5f) run.bounced.push_back(p);   // on its way up
    }
    std::printf("%d flakes placed after %d frames: %d touching someone (%d on one side), %d clear of everyone, "
                "%d pushed up off heads or shoulders\n",
                static_cast<int>(run.placed.size()), run.frames, run.touched, pushedOff, run.untouched,
                static_cast<int>(run.bounced.size()));
    EXPECT_GE(pushedOff, 3);
    ASSERT_GE(run.bounced.size(), 1u);
}

// Step 4. Twenty frames on, at least two thirds of the flakes pushed up off heads or shoulders
// are more than 3 pixels higher than where they were put down: most, leaving room for one that
// meets another flake or person on its way.
void pushedUpHaveRisen(SceneRun& run) {
    for (int frame = 0; frame < 20; ++frame) run.window->stepFrame();
    int rose = 0;
    for (const Placed& p : run.bounced) {
        if (stillThere(*run.app, p.flake) && p.flake->pos.y < p.start.y - 3) ++rose;
    }
    std::printf("%d of %d flakes pushed up are higher 20 frames later\n", rose,
                static_cast<int>(run.bounced.size()));
    EXPECT_GE(rose * 3, static_cast<int>(run.bounced.size()) * 2);
}

// Step 5. At the same time (no frame stepped), of the flakes never touched (energy still 100)
// that were put down 40 pixels or more clear of everyone and apart from other flakes (as in
// step 3b: a flake pushes the flakes it overlaps), there are at least 3 and at least two
// thirds are more than 3 pixels lower. Most, not all: a flake knocked off someone may fly into
// one of these and lift it.
void neverTouchedHaveFallen(const SceneRun& run) {
    int fell = 0, falling = 0;
    for (const Placed& p : run.placed) {
        if (!stillThere(*run.app, p.flake) || p.flake->energy < 100) continue;
        if (!clearOfPeople(run.users, p.start, p.flake->radius, 40) || run.isCrowded(p.flake)) continue;
        ++falling;
        if (p.flake->pos.y > p.start.y + 3) ++fell;
    }
    std::printf("%d of %d flakes never touched are lower 20 frames later\n", fell, falling);
    EXPECT_GE(falling, 3);
    EXPECT_GE(fell * 3, falling * 2);
}

TEST(FlakeBounce, FlakesTouchingPeopleArePushedAwayLoseEnergyAndRise) {
    if (!haveDisplay()) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    SceneRun run;
    // Live for the whole process: the window keeps calling into them.
    static auto* window = new ofAppGlutWindow();
    static auto* app = new testApp();
    run.window = window;
    run.app = app;
    ofSetupOpenGL(window, 1024, 768, OF_WINDOW);
    window->attachApp(app);
    TempFolder folder("flake-bounce");
    ASSERT_NO_FATAL_FAILURE(enterWorkingFolder(folder));
    ofSeedRandom(2024);
    app->setup();
    // The app outlives the test, but its camera thread must not, however the test ends: left
    // running, it went on finding contours with OpenCV while the process exited and tore
    // OpenCV's threads down (a crash after the last step).
    struct StopCamera {
        testApp* app;
        ~StopCamera() { app->camera.waitForThread(true); }
    } stopCamera{app};

    {
        SCOPED_TRACE("step 1: someone standing still in view");
        ASSERT_NO_FATAL_FAILURE(waitForSomeoneStandingStill(run));
    }
    {
        SCOPED_TRACE("step 2: flakes put down on and beside the people");
        ASSERT_NO_FATAL_FAILURE(putDownFlakes(run));
    }
    {
        SCOPED_TRACE("step 3: one frame on");
        ASSERT_NO_FATAL_FAILURE(oneFrameLater(run));
    }
    {
        SCOPED_TRACE("step 3a: touched flakes have spent energy");
        touchedHaveSpentEnergy(run);
    }
    {
        SCOPED_TRACE("step 3b: flakes clear of everyone just fall");
        clearOnesJustFall(run);
    }
    {
        SCOPED_TRACE("step 3c: flakes touched on one side are pushed off that side");
        ASSERT_NO_FATAL_FAILURE(oneSidedArePushedOff(run));
    }
    {
        SCOPED_TRACE("step 4: twenty frames on, flakes pushed up have risen");
        pushedUpHaveRisen(run);
    }
    {
        SCOPED_TRACE("step 5: twenty frames on, flakes never touched have fallen");
        neverTouchedHaveFallen(run);
    }
}

}  // namespace
