#include "Flake.h"
#include "Snowfall.h"
#include "ofAppNullWindow.h"
#include "ofMath.h"
#include "ofWindowServices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace snowfall;

namespace {

constexpr float kStrength = 0.5f;
constexpr float kFlakeMass = 20.0f;
constexpr float kUnplayed = -1;  // a speed no impact ever sets

// A small user label map; rectangles of it are painted with a user's label.
struct LabelMap {
    int width, height;
    std::vector<unsigned char> labels;

    LabelMap(int w, int h) : width(w), height(h), labels(static_cast<size_t>(w) * h, 0) {}
    void paint(int x0, int y0, int x1, int y1, unsigned char label) {  // [x0, x1) x [y0, y1)
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) labels[static_cast<size_t>(y) * width + x] = label;
    }
    const unsigned char* data() const { return labels.data(); }
};

class Snowfall : public testing::Test {
protected:
    void SetUp() override { ofSetCurrentWindow(&window); }
    void TearDown() override { ofSetCurrentWindow(nullptr); }

    // A flake at rest at (x, y), as the spawner makes them.
    Flake* addFlake(float x, float y, float radius) {
        Flake* flake = new Flake(&pictures[0]);
        flake->setup(ofPoint(x, y), ofPoint(0, 0), radius, -1);
        flake->mass = kFlakeMass;
        flakes.addParticle(flake);
        return flake;
    }

    // Real players with nothing loaded: they record the speed of every impact and stay silent.
    void makeSounds(size_t count) {
        for (size_t i = 0; i < count; ++i) sounds.push_back(std::make_unique<ofSoundPlayer>());
        for (auto& s : sounds) soundList.push_back(s.get());
        resetSpeeds();
    }
    void resetSpeeds() {
        for (auto& s : sounds) s->speed = kUnplayed;
    }
    std::vector<int> playedSounds() const {
        std::vector<int> played;
        for (size_t i = 0; i < sounds.size(); ++i)
            if (sounds[i]->speed != kUnplayed) played.push_back(static_cast<int>(i));
        return played;
    }

    ofAppNullWindow window{1024, 768};
    std::vector<ofImage> pictures = std::vector<ofImage>(3);
    ParticleSystem flakes;
    std::vector<std::unique_ptr<ofSoundPlayer>> sounds;
    std::vector<ofSoundPlayer*> soundList;
};

TEST_F(Snowfall, AFlakeHalfOnASilhouetteIsPushedAboutThreePointTwoAway) {
    LabelMap map(64, 48);
    map.paint(0, 0, 32, 48, 1);  // a person filling the left half
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        ofSeedRandom(seed);
        Flake* flake = addFlake(32, 24, 10);
        collideFlakes(flakes, map.data(), map.width, map.height, kStrength, soundList);
        // Ten touching samples of 0.5 spread over half a circle: 0.5 / sin 9 degrees.
        float gained = std::hypot(flake->vel.x, flake->vel.y);
        EXPECT_NEAR(gained, 0.5f / std::sin(9 * 3.14159265f / 180), 1e-4f);
        EXPECT_GT(flake->vel.x, gained * std::cos(9.1f * 3.14159265f / 180));  // away: to the right
        EXPECT_EQ(flake->energy, 75);
        EXPECT_EQ(flake->tag, 0);
        flake->kill();
        flakes.update();  // removes it
    }
}

TEST_F(Snowfall, AFlakeWhollyInsideIsHitEveryFrameAndFadesAfterFourHits) {
    LabelMap map(64, 48);
    map.paint(0, 0, 64, 48, 2);
    makeSounds(1);
    ofSeedRandom(7);
    Flake* flake = addFlake(32, 24, 10);
    const float targets[] = {220, 210, 200, 0};
    int frames = 0;
    while (flakes.getParticleCount() > 0 && frames < 1000) {
        resetSpeeds();
        ofPoint before = flake->vel;
        collideFlakes(flakes, map.data(), map.width, map.height, kStrength, soundList);
        // All 20 samples touch: the pushes cancel, yet it counts as a hit and sounds.
        EXPECT_NEAR(flake->vel.x, before.x, 1e-5f);
        EXPECT_NEAR(flake->vel.y, before.y, 1e-5f);
        EXPECT_EQ(playedSounds(), std::vector<int>{0}) << "frame " << frames;
        EXPECT_EQ(flake->tag, 1);
        if (frames < 4) {
            EXPECT_EQ(flake->targetAlpha, targets[frames]);
        }
        if (frames == 3) {
            EXPECT_EQ(flake->energy, 0);
        }
        flakes.update();  // the flake is deleted in the pass after it died
        ++frames;
    }
    EXPECT_EQ(flakes.getParticleCount(), 0);
    EXPECT_GT(frames, 4);  // it fades, rather than vanishing at the fourth hit
    EXPECT_LT(frames, 100);
}

TEST_F(Snowfall, SamplesJustLeftOrAboveTheMapReadItsEdgeAndFurtherOutAreSkipped) {
    // With radius 0 all 20 samples fall on the flake's own position.
    LabelMap map(8, 6);
    map.paint(0, 0, 8, 1, 3);  // the top row
    map.paint(0, 0, 1, 6, 3);  // the left column
    map.paint(0, 3, 1, 4, 4);  // the start of row 3, where a sample off the right of row 2 would land
    struct Case {
        float x, y;
        int label;
    };
    const Case cases[] = {
        {-0.5f, 2.0f, 3},                      // truncates to column 0
        {2.0f, -0.5f, 3},                      // truncates to row 0
        {-0.999f, 2.0f, 3}, {-1.0f, 2.0f, 0},  // column -1: skipped
        {2.0f, -1.0f, 0},                      // row -1: skipped
        {7.99f, 0.5f, 3},                      // last column
        {8.0f, 2.0f, 0},                       // one past the last column: skipped, not read from the next row
        {2.0f, 6.0f, 0},                       // one past the last row
        {0.0f, 3.0f, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        ofPoint push(99, 99);
        EXPECT_EQ(sampleRing(ofPoint(c.x, c.y), 0, kStrength, map.data(), map.width, map.height, push), c.label);
        EXPECT_NEAR(std::hypot(push.x, push.y), 0, 1e-5f);  // 20 directions around the circle cancel
        EXPECT_EQ(push.z, 0);
    }
}

// Which label lies under ring sample `k` of a sweep that starts at `start` degrees, worked
// out on its own in double precision for the two-user map below.
int labelUnderSample(float start, int k, float cx0, float cy0, float radius) {
    double angle = std::fmod(start + 18.0 * (k + 1), 360.0) * 3.14159265358979 / 180;
    double x = cx0 + radius * std::cos(angle), y = cy0 + radius * std::sin(angle);
    if (y >= 24) return 0;
    return x < 32 ? 1 : 2;
}

TEST_F(Snowfall, TwoUsersOnOneRingSumTheirPushesAndTheLastOneInSweepOrderSounds) {
    LabelMap map(64, 48);
    map.paint(0, 0, 32, 24, 1);   // user 1 above left
    map.paint(32, 0, 64, 24, 2);  // user 2 above right
    makeSounds(2);
    bool sawUser[3] = {false, false, false};
    for (unsigned seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(seed);
        ofSeedRandom(seed);
        float start = ofRandom(0, 360);
        // Skip phases that put a sample on a boundary, where rounding decides.
        bool clean = true;
        int expected = 0;
        for (int k = 0; k < 20; ++k) {
            double angle = std::fmod(start + 18.0 * (k + 1), 180.0);
            if (angle < 0.5 || angle > 179.5 || std::fabs(angle - 90) < 0.5) clean = false;
            int label = labelUnderSample(start, k, 32, 24, 10);
            if (label != 0) expected = label;
        }
        if (!clean) continue;

        Flake* flake = addFlake(32, 24, 10);  // draws its rotation and spin
        ofSeedRandom(seed);
        resetSpeeds();
        collideFlakes(flakes, map.data(), map.width, map.height, kStrength, soundList);
        // The upper half touches: both users push the flake straight down, together.
        EXPECT_NEAR(std::hypot(flake->vel.x, flake->vel.y), 0.5f / std::sin(9 * 3.14159265f / 180), 1e-4f);
        EXPECT_GT(flake->vel.y, 3.1f);
        EXPECT_EQ(flake->tag, expected - 1);
        EXPECT_EQ(playedSounds(), std::vector<int>{expected - 1});
        sawUser[expected] = true;
        flake->kill();
        flakes.update();
    }
    EXPECT_TRUE(sawUser[1] && sawUser[2]) << "both users should end some sweeps";
}

TEST_F(Snowfall, TheSoundIsChosenByTheUserLabel) {
    struct Case {
        unsigned char label;
        size_t sounds;
        int played;
    };
    const Case cases[] = {{1, 1, 0}, {3, 1, 0}, {1, 3, 0}, {2, 3, 1}, {3, 3, 2}, {4, 3, 0}, {5, 3, 1}, {255, 4, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "label " << int(c.label) << ", " << c.sounds << " sounds");
        sounds.clear();
        soundList.clear();
        makeSounds(c.sounds);
        LabelMap map(40, 40);
        map.paint(0, 0, 40, 40, c.label);
        Flake* flake = addFlake(20, 20, 12);
        collideFlakes(flakes, map.data(), map.width, map.height, kStrength, soundList);
        EXPECT_EQ(playedSounds(), std::vector<int>{c.played});
        float speed = sounds[c.played]->speed;
        EXPECT_TRUE(speed >= 0.5f && speed < 2.0f) << speed;
        EXPECT_EQ(flake->tag, c.label - 1);
        flake->kill();
        flakes.update();
    }
}

TEST_F(Snowfall, RandomDrawsOfAHitComeInOrderRingThenSpinThenSpeed) {
    LabelMap map(40, 40);
    map.paint(0, 0, 40, 40, 1);
    for (size_t soundCount : {size_t{0}, size_t{1}}) {
        SCOPED_TRACE(soundCount);
        sounds.clear();
        soundList.clear();
        makeSounds(soundCount);
        Flake* flake = addFlake(20, 20, 12);
        ofSeedRandom(99);
        collideFlakes(flakes, map.data(), map.width, map.height, kStrength, soundList);
        float next = ofRandom(0, 1);

        ofSeedRandom(99);
        ofRandom(0, 360);                         // the ring's start angle
        EXPECT_EQ(flake->spin, ofRandomf() * 2);  // the hit's new spin
        if (soundCount > 0) {
            EXPECT_EQ(sounds[0]->speed, ofRandom(0.5f, 2.0f));
        }
        // With no sounds nothing else is drawn: the silent hit still pushed and counted.
        EXPECT_EQ(next, ofRandom(0, 1));
        EXPECT_EQ(flake->energy, 75);
        EXPECT_EQ(flake->tag, 0);
        flake->kill();
        flakes.update();
    }
}

TEST_F(Snowfall, SpawnedFlakesTakeTheirRandomValuesInOrderAndJoinAtTheEnd) {
    ofSeedRandom(5);
    spawnFlakes(3, flakes, pictures, kFlakeMass);
    ASSERT_EQ(flakes.getParticleCount(), 3);

    ofSeedRandom(5);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        auto* flake = dynamic_cast<Flake*>(flakes.particles[i]);
        ASSERT_NE(flake, nullptr);
        EXPECT_EQ(flake->image, &pictures[static_cast<int>(ofRandom(0, 3))]);
        EXPECT_EQ(flake->rotation, ofRandom(0, 360));
        EXPECT_EQ(flake->spin, ofRandomf() * 2);
        float radius = ofRandom(10, 20);
        EXPECT_EQ(flake->radius, radius);
        EXPECT_EQ(flake->startRadius, radius);
        ofPoint start(ofRandom(0, 1024), 0);
        start.y = ofRandom(-100, 0);
        EXPECT_EQ(flake->pos, start);
        EXPECT_EQ(flake->startPos, start);
        EXPECT_EQ(flake->vel, ofPoint(0, 0, 0));
        EXPECT_EQ(flake->mass, kFlakeMass);
        EXPECT_EQ(flake->lifetime, -1);
        EXPECT_EQ(flake->energy, 100);
        EXPECT_EQ(flake->alpha, 230);
    }
}

TEST_F(Snowfall, EmptyBurstsAndMissingPicturesSpawnNothingAndDrawNothing) {
    std::vector<ofImage> none;
    struct Case {
        int count;
        std::vector<ofImage>* pictures;
    };
    const Case cases[] = {{0, &pictures}, {-2, &pictures}, {3, &none}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        ofSeedRandom(11);
        spawnFlakes(c.count, flakes, *c.pictures, kFlakeMass);
        float next = ofRandom(0, 1);
        ofSeedRandom(11);
        EXPECT_EQ(next, ofRandom(0, 1));
        EXPECT_EQ(flakes.getParticleCount(), 0);
    }
}

TEST_F(Snowfall, SpawnTestPassesThreeTimesInAHundredWithBurstsOfZeroToFive) {
    int bursts[6] = {0, 0, 0, 0, 0, 0};
    int passes = 0;
    for (unsigned seed = 1; seed <= 20000; ++seed) {
        ofSeedRandom(seed);
        int burst = drawSpawnBurst();
        ofSeedRandom(seed);
        bool passed = ofRandom(0, 100) < 3;
        if (!passed) {
            ASSERT_EQ(burst, 0);
            continue;
        }
        ++passes;
        ASSERT_EQ(burst, static_cast<int>(ofRandom(0, 6)));
        ++bursts[burst];
    }
    EXPECT_NEAR(passes, 600, 120);
    for (int size = 0; size <= 5; ++size) EXPECT_GT(bursts[size], 0) << size;
}

TEST_F(Snowfall, AnEmptyMapTouchesNobody) {
    LabelMap map(64, 48);
    makeSounds(2);
    Flake* flake = addFlake(32, 24, 15);
    collideFlakes(flakes, map.data(), map.width, map.height, kStrength, soundList);
    EXPECT_EQ(flake->vel, ofPoint(0, 0, 0));
    EXPECT_EQ(flake->energy, 100);
    EXPECT_EQ(flake->tag, -1);
    EXPECT_TRUE(playedSounds().empty());
}

// Two cameras side by side on one wall, each map 64 x 48 and placed by its own transform: the
// right camera's map starts 48 scene pixels in, so the two overlap from 48 to 64.
TEST_F(Snowfall, FlakesMeetThePeopleOfEitherCameraAndTheirUnion) {
    LabelMap left(64, 48), right(64, 48);
    left.paint(0, 0, 20, 48, 1);    // scene 0-20
    right.paint(40, 0, 64, 48, 1);  // scene 88-112
    left.paint(56, 0, 64, 48, 2);   // scene 56-64, seen by both cameras
    right.paint(8, 0, 16, 48, 3);   // scene 56-64 too
    const site::Homography rightToCamera = site::Homography::translate(-48, 0);
    std::vector<LabelView> views(2);
    views[0] = {left.data(), left.width, left.height, nullptr, nullptr};
    views[1] = {right.data(), right.width, right.height, &rightToCamera, nullptr};
    struct Case {
        float x;
        bool touched;
        float pushSign;  // the push's x direction when touched
    };
    const Case cases[] = {
        {20, true, 1},   // on the left camera's person's right edge: pushed right
        {88, true, -1},  // on the right camera's person's left edge: pushed left
        {56, true, -1},  // the shared person's left edge, in both maps
        {64, true, 1},   // and its right edge
        {38, false, 0},  // nobody in either
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        ofSeedRandom(3);
        Flake* flake = addFlake(c.x, 24, 6);
        collideFlakes(flakes, views, kStrength, soundList);
        EXPECT_EQ(flake->energy < 100, c.touched);
        if (c.touched) EXPECT_GT(flake->vel.x * c.pushSign, 0.5f);
        flake->kill();
        flakes.update();
    }

    // A person who does not count in the right camera is nobody there, even on the wall.
    unsigned char counting[256] = {};
    counting[3] = 1;
    views[1].counting = counting;
    Flake* flake = addFlake(88, 24, 6);
    collideFlakes(flakes, views, kStrength, soundList);
    EXPECT_EQ(flake->energy, 100);
    EXPECT_EQ(flake->vel, ofPoint(0, 0, 0));
}

}  // namespace
