// Flakes bounce off people: the real controller in-process on real GL under Xvfb, the virtual
// camera through real OpenNI with its people, and its own frame loop. Flakes are put down on
// the heads and beside the bodies of the people the camera sees, others well away from them;
// one frame later the touched ones have been pushed away from the person and have spent energy,
// and soon after, those on the heads have risen while the others keep falling.

#include "Flake.h"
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
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kW = 640, kH = 480;   // camera space
constexpr double kPi = 3.14159265358979323846;

// A working folder like the project's, with plain backgrounds; the camera configuration and
// the pictures are the project's own. Removed at the end of the test.
struct WorkingFolder {
    std::string root;
    ~WorkingFolder() {
        if (!root.empty()) std::system(("rm -rf '" + root + "'").c_str());
    }
};

void enterWorkingFolder(WorkingFolder& folder) {
    char pattern[] = "/tmp/flake-bounce-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string root = pattern;
    folder.root = root;
    const std::string source = SNOWSCENE_SOURCE_DIR;
    const std::string make = "mkdir -p " + root + "/data/bgs && " +
                             "convert -size 8x8 xc:'rgb(20,40,90)' " + root + "/data/bgs/a.png && " +
                             "cp " + root + "/data/bgs/a.png " + root + "/data/bgs/b.png && " +
                             "ln -s " + source + "/data/flakes " + root + "/data/flakes && " +
                             "ln -s " + source + "/data/sfx " + root + "/data/sfx && " +
                             "cp " + source + "/data/SamplesConfig.xml " + root + "/data/";
    ASSERT_EQ(std::system(make.c_str()), 0);
    ASSERT_EQ(chdir(root.c_str()), 0);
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

ofPoint centreOfPeople(const unsigned char* users) {
    ofPoint sum;
    int n = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (users[y * kW + x]) sum += ofPoint(static_cast<float>(x), static_cast<float>(y)), ++n;
    return n > 0 ? sum / static_cast<float>(n) : sum;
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

TEST(FlakeBounce, FlakesTouchingPeopleArePushedAwayLoseEnergyAndRise) {
    if (!haveDisplay()) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    // Live for the whole process: the window keeps calling into them.
    static auto* window = new ofAppGlutWindow();
    static auto* app = new testApp();
    ofSetupOpenGL(window, 1024, 768, OF_WINDOW);
    window->attachApp(app);
    WorkingFolder folder;
    enterWorkingFolder(folder);
    ofSeedRandom(2024);
    app->setup();

    // People walk in a couple of seconds into the camera's script; wait until someone stands
    // still wholly in the picture. The time-out only guards a hang.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    int frames = 0;
    std::vector<ofPoint> centres;   // of everyone labelled, one per frame
    auto standingStill = [&] {
        if (!wellInView(app->camera.userPixels) || centres.size() < kStillFrames) return false;
        for (size_t i = centres.size() - kStillFrames; i < centres.size(); ++i) {
            const ofPoint moved = centres[i] - centres.back();
            if (dot(moved, moved) > 1.5f * 1.5f) return false;
        }
        return true;
    };
    while (!standingStill() && std::chrono::steady_clock::now() < giveUp) {
        window->stepFrame();
        ++frames;
        centres.push_back(centreOfPeople(app->camera.userPixels));
    }
    // The camera refreshes this map in place at every frame's update; below it is always the
    // map the last frame tested the flakes against.
    const unsigned char* users = app->camera.userPixels;
    ASSERT_TRUE(standingStill()) << "nobody standing still in view after " << frames << " frames";

    // Centred on the outline, so that about half the rim lies on the person: on top, at the crown
    // and across the shoulders; beside the bodies, at left and right.
    std::vector<std::pair<ofPoint, bool>> spots;   // where, and whether on top of someone
    int left = kW, right = -1, top = kH, bottom = -1;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (users[y * kW + x]) left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
                                   bottom = std::max(bottom, y);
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
    // High up, and beside everybody, so that nothing bounced off someone comes their way:
    // these only fall.
    for (int x = 25; x < kW - 25; x += 45) {
        if (x > left - 60 && x < right + 60) continue;
        if (clearOfPeople(users, ofPoint(static_cast<float>(x), 60, 0), 20, 40)) {
            spots.push_back({ofPoint(static_cast<float>(x), 60, 0), false});
        }
    }

    const int before = app->flakeSystem.getParticleCount();
    app->spawnFlakes(static_cast<int>(spots.size()));
    ASSERT_EQ(app->flakeSystem.getParticleCount(), before + static_cast<int>(spots.size()));
    std::vector<Placed> placed;
    for (size_t i = 0; i < spots.size(); ++i) {
        auto* flake = dynamic_cast<Flake*>(app->flakeSystem.particles[before + i]);
        ASSERT_NE(flake, nullptr);
        flake->pos = spots[i].first;
        flake->vel = ofPoint(0, 1, 0);   // falling
        placed.push_back({flake, spots[i].first, spots[i].second});
    }

    // A flake overlapping another flake is pushed by it too (flakes collide with each other),
    // so only flakes apart from every other flake are held to "clear ones just fall".
    auto apartFromOtherFlakes = [&](const Flake* flake) {
        for (const BaseParticle* other : app->flakeSystem.particles) {
            if (other == flake) continue;
            const float reach = flake->radius + other->radius + 2;
            if (std::fabs(other->pos.x - flake->pos.x) < reach && std::fabs(other->pos.y - flake->pos.y) < reach)
                return false;
        }
        return true;
    };
    std::vector<const Flake*> crowded;
    for (const Placed& p : placed)
        if (!apartFromOtherFlakes(p.flake)) crowded.push_back(p.flake);
    auto isCrowded = [&](const Flake* flake) {
        return std::find(crowded.begin(), crowded.end(), flake) != crowded.end();
    };

    // One frame: the camera's newest map comes in, then the flakes are tested against it.
    window->stepFrame();
    int touched = 0, untouched = 0, pushedOff = 0;
    std::vector<Placed> bounced;
    for (const Placed& p : placed) {
        ASSERT_TRUE(stillThere(*app, p.flake));
        const ofPoint gained = p.flake->vel - ofPoint(0, 1, 0);
        const Contact c = contact(users, p.start, p.flake->radius);
        SCOPED_TRACE(testing::Message() << "flake placed at (" << p.start.x << ", " << p.start.y << ") radius "
                                        << p.flake->radius << ", " << c.share * 100 << " % of its rim on someone");
        if (c.share >= 0.2f) {
            ++touched;
            EXPECT_LE(p.flake->energy, 75.f);
            // A flake all but inside, or between an arm and the body, is pushed from both
            // sides at once; one touched on one side is pushed off that side.
            ofPoint away = p.start - c.centre;
            const float offCentre = std::sqrt(dot(away, away));
            if (c.share > 0.7f || offCentre < 0.4f * p.flake->radius) continue;
            away = away / offCentre;
            ++pushedOff;
            EXPECT_GT(dot(gained, away), 0.25f) << "gained (" << gained.x << ", " << gained.y << ")";
            if (p.onTop && p.flake->vel.y < -0.5f) bounced.push_back(p);   // on its way up
        } else if (clearOfPeople(users, p.start, p.flake->radius, 3) && !isCrowded(p.flake)) {
            ++untouched;
            EXPECT_EQ(p.flake->energy, 100.f);
            EXPECT_GT(p.flake->vel.y, 0.5f);
        }
    }
    std::printf("%d flakes placed after %d frames: %d touching someone (%d on one side), %d clear of everyone, "
                "%d pushed up off heads or shoulders\n",
                static_cast<int>(placed.size()), frames, touched, pushedOff, untouched, static_cast<int>(bounced.size()));
    EXPECT_GE(pushedOff, 3);
    EXPECT_GE(untouched, 3);
    ASSERT_GE(bounced.size(), 1u);

    // Twenty frames on, those pushed up have risen; the untouched ones have come down.
    for (int frame = 0; frame < 20; ++frame) window->stepFrame();
    int rose = 0;
    for (const Placed& p : bounced) {
        if (stillThere(*app, p.flake) && p.flake->pos.y < p.start.y - 3) ++rose;
    }
    std::printf("%d of %d flakes pushed up are higher 20 frames later\n", rose,
                static_cast<int>(bounced.size()));
    EXPECT_GE(rose * 3, static_cast<int>(bounced.size()) * 2);
    // Most, not all: a flake knocked off someone may fly into one of these and lift it.
    int fell = 0, falling = 0;
    for (const Placed& p : placed) {
        if (!stillThere(*app, p.flake) || p.flake->energy < 100) continue;
        if (!clearOfPeople(users, p.start, p.flake->radius, 40)) continue;
        ++falling;
        if (p.flake->pos.y > p.start.y + 3) ++fell;
    }
    std::printf("%d of %d flakes never touched are lower 20 frames later\n", fell, falling);
    EXPECT_GE(falling, 3);
    EXPECT_GE(fell * 3, falling * 2);
}

}  // namespace
