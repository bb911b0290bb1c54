// The scene's particle layers in the real controller, on real GL: after some frames the 500
// dust motes are faint discs over the dark grey background, all inside the camera space they
// wrap around, and still 500.

#include "TempFolder.h"
#include "gl_window.h"
#include "ofAppGlutWindow.h"
#include "ofMain.h"
#include "testApp.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Mote {
    float x, y, radius;
};

// The controller, with the frame it drew read back when asked.
class ProbedApp : public testApp {
public:
    void draw() override {
        testApp::draw();
        if (!capture) return;
        capture = false;
        frame = readBackBuffer();
        motes.clear();
        for (BaseParticle* p : dustSystem.particles) motes.push_back({p->pos.x, p->pos.y, p->radius});
    }

    bool capture = false;
    Frame frame;
    std::vector<Mote> motes;
};

// A working folder whose two backgrounds are the clear colour itself, no flake pictures and no
// sounds, so only the dust layer (and the camera's warm-up notice) shows over the background.
void enterDustOnlyDataFolder(TempFolder& folder) {
    const std::string root = folder.path();
    std::string make = "mkdir -p " + root + "/data/bgs " + root + "/data/flakes " + root + "/data/sfx && " +
                       "convert -size 8x8 xc:'rgb(50,50,50)' " + root + "/data/bgs/a.png && " +
                       "cp " + root + "/data/bgs/a.png " + root + "/data/bgs/b.png";
    ASSERT_EQ(std::system(make.c_str()), 0);
    folder.enter();
}

const Rgb background{50, 50, 50};
// White at opacity 40 of 255 over the background.
const Rgb mote{82, 82, 82};

bool isolated(const std::vector<Mote>& motes, std::size_t i) {
    for (std::size_t j = 0; j < motes.size(); ++j) {
        if (j == i) continue;
        float reach = 3 * (motes[i].radius + motes[j].radius);
        if (std::fabs(motes[i].x - motes[j].x) < reach && std::fabs(motes[i].y - motes[j].y) < reach) return false;
    }
    return true;
}

TEST(DustLayer, FiveHundredFaintMotesDriftAndWrapInsideTheCameraSpace) {
    if (!haveDisplay()) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    // Lives for the whole process: the window keeps calling into it.
    static auto* window = new ofAppGlutWindow();
    static auto* app = new ProbedApp();
    ofSetupOpenGL(window, 1024, 768, OF_WINDOW);
    window->attachApp(app);
    TempFolder folder("dust-layer");
    enterDustOnlyDataFolder(folder);
    ofSeedRandom(4242);
    ofResetElapsedTimeCounter();
    app->setup();
    ASSERT_EQ(app->dustSystem.getParticleCount(), 500);
    ASSERT_EQ(app->flakeSystem.getParticleCount(), 0);
    std::vector<ofPoint> start;
    for (BaseParticle* p : app->dustSystem.particles) start.push_back(p->pos);
    // Placed over the window's pixel range, wider than the camera space.
    EXPECT_TRUE(std::any_of(start.begin(), start.end(), [](const ofPoint& p) { return p.x > 640 || p.y > 480; }));
    app->update();

    for (int frame = 0; frame < 90; ++frame) {
        window->stepFrame();
        ASSERT_EQ(app->dustSystem.getParticleCount(), 500) << "frame " << frame;
    }
    app->capture = true;
    for (int turn = 0; turn < 100 && app->capture; ++turn) window->stepFrame();
    ASSERT_FALSE(app->capture) << "no frame drawn";
    const Frame& frame = app->frame;
    const std::vector<Mote>& motes = app->motes;
    ASSERT_EQ(motes.size(), 500u);

    // They drift, and wrap instead of leaving: every mote is within its radius of the box.
    int moved = 0;
    for (std::size_t i = 0; i < motes.size(); ++i) {
        const Mote& m = motes[i];
        EXPECT_TRUE(m.x >= -m.radius && m.x <= 640 + m.radius && m.y >= -m.radius && m.y <= 480 + m.radius)
            << "mote " << i << " at (" << m.x << ", " << m.y << ")";
        if (m.x != start[i].x || m.y != start[i].y) ++moved;
    }
    EXPECT_EQ(moved, 500);

    // Mostly background, and grey throughout. (Motes that started beyond the camera space all
    // wrapped in at its top and left edges, so they crowd there for a while, brighter.)
    std::map<int, int> greys;
    for (int y = 0; y < frame.height; y += 2) {
        for (int x = 0; x < frame.width; x += 2) {
            Rgb c = frame.at(x, y);
            ++greys[c[0]];
            ASSERT_TRUE(c[0] == c[1] && c[1] == c[2]) << "pixel (" << x << ", " << y << ")";
        }
    }
    auto common = std::max_element(greys.begin(), greys.end(), [](auto& a, auto& b) { return a.second < b.second; });
    EXPECT_EQ(common->first, 50);
    EXPECT_GT(common->second, frame.width * frame.height / 4 / 2) << "over half the picture is background";

    // Each isolated mote is a filled disc of its radius, stretched with camera space.
    float sx = static_cast<float>(frame.width) / 640;
    float sy = static_cast<float>(frame.height) / 480;
    int checked = 0;
    for (std::size_t i = 0; i < motes.size(); ++i) {
        const Mote& m = motes[i];
        int cx = static_cast<int>(m.x * sx), cy = static_cast<int>(m.y * sy);
        float rx = m.radius * sx, ry = m.radius * sy;
        if (cx < rx * 2 || cy < ry * 2 || cx > frame.width - rx * 2 || cy > frame.height - ry * 2) continue;
        if (!isolated(motes, i)) continue;
        ++checked;
        SCOPED_TRACE(testing::Message() << "mote " << i << " at window (" << cx << ", " << cy << ")");
        EXPECT_TRUE(looksLike(frame.at(cx, cy), mote, 3));
        EXPECT_TRUE(looksLike(frame.at(cx + static_cast<int>(rx / 2), cy), mote, 3));
        EXPECT_TRUE(looksLike(frame.at(cx, cy - static_cast<int>(ry / 2)), mote, 3));
        EXPECT_TRUE(looksLike(frame.at(cx - static_cast<int>(rx * 1.6f), cy), background, 2));
        EXPECT_TRUE(looksLike(frame.at(cx, cy + static_cast<int>(ry * 1.6f)), background, 2));
    }
    EXPECT_GT(checked, 50);
}

}  // namespace
