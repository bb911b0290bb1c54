// The two particles of the scene: the snow flake (flutter, spin, fading, hits) and the dust
// mote (random placement and drift). Random draws are checked value by value: their order is
// part of the behaviour.

#include "Flake.h"
#include "SimpleParticle.h"
#include "ofAppNullWindow.h"
#include "ofImage.h"
#include "ofMath.h"
#include "ofWindowServices.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr unsigned seed = 20261217;

// The next `count` values of the generator after seeding, drawn by `draw`.
template <typename Draw>
std::vector<float> drawsAfterSeed(int count, Draw draw) {
    // Leaves the generator advanced by the draws, so a test has to seed again before running the
    // code it checks. The index passed to draw lets each position use its own range.
    ofSeedRandom(seed);
    std::vector<float> values;
    for (int i = 0; i < count; ++i) values.push_back(draw(i));
    return values;
}

// Tells a death through the virtual kill() from one where the flag is cleared directly.
class CountingFlake : public Flake {
public:
    using Flake::Flake;
    void kill() override {
        ++kills;
        Flake::kill();
    }
    int kills = 0;
};

TEST(Flake, ConstructorDrawsRotationThenSpin) {
    auto expected = drawsAfterSeed(2, [](int i) { return i == 0 ? ofRandom(0, 360) : ofRandomf() * 2; });
    ofImage picture;
    // Seeding comes right before the constructor, so its first two draws are the ones predicted
    // above: a rotation from 0 to 360, then a spin between -2 and 2.
    ofSeedRandom(seed);
    Flake flake(&picture);
    EXPECT_EQ(flake.image, &picture);
    EXPECT_EQ(flake.rotation, expected[0]);
    EXPECT_EQ(flake.spin, expected[1]);
    EXPECT_EQ(flake.energy, 100);
    EXPECT_EQ(flake.alpha, 230);
    EXPECT_EQ(flake.targetAlpha, 230);
    EXPECT_EQ(flake.lifetime, -1);
}

TEST(Flake, UpdateFluttersSidewaysAndSpins) {
    ofImage picture;
    Flake flake(&picture);
    flake.vel = {0.5f, 1, 2};
    flake.rotation = 10;
    flake.spin = -1.5f;
    auto draws = drawsAfterSeed(2, [](int) { return ofRandomf(); });
    // The constructor has already drawn two values, so the generator is seeded only now, just
    // before the update.
    ofSeedRandom(seed);
    flake.update();
    // Reads the generator after the update: if the update drew exactly once, this is the second
    // predicted value.
    float next = ofRandomf();
    float flutter = draws[0];
    // The factor 0.1 is a double, so the sum is formed in double and narrowed once. Writing 0.1f
    // could change the last bit and fail the exact comparison.
    EXPECT_EQ(flake.vel.x, static_cast<float>(0.5f + flutter * 0.1));
    EXPECT_EQ(flake.vel.y, 1);
    EXPECT_EQ(flake.vel.z, 2);
    EXPECT_EQ(flake.rotation, 8.5f);
    EXPECT_EQ(next, draws[1]) << "one draw per update";
}

TEST(Flake, EasesToItsTargetAndSnapsWithinOne) {
    ofImage picture;
    Flake flake(&picture);
    flake.targetAlpha = 220;
    float previous = flake.alpha;
    int updates = 0;
    // The gap starts at 230 - 220 = 10 and shrinks to 95 % per update, so it falls below one after
    // 45 updates and the snap ends the loop. The cap of 1000 keeps a broken easing from looping
    // forever.
    while (flake.alpha != 220 && updates < 1000) {
        flake.update();
        ++updates;
        EXPECT_LT(flake.alpha, previous);
        EXPECT_GE(flake.alpha, 220);
        previous = flake.alpha;
    }
    EXPECT_EQ(flake.alpha, 220);
    EXPECT_LT(updates, 100);
    EXPECT_TRUE(flake.alive);
    // The first step is 5 % of the gap.
    Flake fresh(&picture);
    fresh.targetAlpha = 220;
    fresh.update();
    EXPECT_FLOAT_EQ(fresh.alpha, 229.5f);
}

TEST(Flake, FourHitsSpendTheEnergyAndTheFifthChangesOnlyTheSpin) {
    struct State {
        float energy, targetAlpha;
    };
    // Each hit costs 25 energy and lowers the target by 10 from 230, until the fourth empties the
    // energy and sends the target to 0. The fifth must not push either below zero.
    const std::vector<State> afterHit = {{75, 220}, {50, 210}, {25, 200}, {0, 0}, {0, 0}};
    // Five consecutive draws matched to five hits show that a hit draws once, even when no energy
    // is left.
    auto spins = drawsAfterSeed(5, [](int) { return ofRandomf() * 2; });
    ofImage picture;
    Flake flake(&picture);
    ofSeedRandom(seed);
    for (std::size_t hit = 0; hit < afterHit.size(); ++hit) {
        flake.onHit();
        EXPECT_EQ(flake.energy, afterHit[hit].energy) << "after hit " << hit + 1;
        EXPECT_EQ(flake.targetAlpha, afterHit[hit].targetAlpha) << "after hit " << hit + 1;
        EXPECT_EQ(flake.spin, spins[hit]) << "after hit " << hit + 1;
        EXPECT_TRUE(flake.alive);
    }
}

TEST(Flake, FadesOutAfterTheFourthHitAndDiesInTheUpdateThatReachesZero) {
    ofImage picture;
    CountingFlake flake(&picture);
    for (int hit = 0; hit < 4; ++hit) flake.onHit();
    float previous = flake.alpha;
    int updates = 0;
    // From 230 toward 0 at 5 % per update, the opacity drops below one after about 107 updates,
    // inside the limit of 200 checked at the end.
    while (flake.alive && updates < 1000) {
        flake.update();
        ++updates;
        EXPECT_LT(flake.alpha, previous);
        // Together with the zero checked after the loop, this pins death to the very update that
        // reaches zero: no living flake may be fully transparent.
        if (flake.alive) {
            EXPECT_GT(flake.alpha, 0);
        }
        previous = flake.alpha;
    }
    EXPECT_FALSE(flake.alive);
    EXPECT_EQ(flake.alpha, 0);
    EXPECT_EQ(flake.kills, 0) << "fading out sets alive directly";
    EXPECT_LT(updates, 200);
}

TEST(Flake, CollisionGivesANewSpin) {
    ofImage picture;
    Flake flake(&picture);
    Flake other(&picture);
    float spin = drawsAfterSeed(1, [](int) { return ofRandomf() * 2; })[0];
    // Both flakes have drawn in their constructors by now, so the seed makes the collision's draw
    // the first one.
    ofSeedRandom(seed);
    flake.onCollide(&other);
    EXPECT_EQ(flake.spin, spin);
}

class DustMote : public testing::Test {
protected:
    // The random width and height depend on the current window, so it must be set before a mote is
    // made or a value predicted. It is cleared afterwards because the window is destroyed with the
    // fixture.
    void SetUp() override { ofSetCurrentWindow(&window); }
    void TearDown() override { ofSetCurrentWindow(nullptr); }
    ofAppNullWindow window{1024, 768};
};

TEST_F(DustMote, StartsAtARandomPointOfTheWindowWithRandomDampingAndRadius) {
    // Expected in the order x, y, damping, radius; swapping two draws in the constructor would
    // change all the values after the first swapped one.
    auto expected = drawsAfterSeed(4, [](int i) {
        switch (i) {
            case 0: return ofRandomWidth();
            case 1: return ofRandomHeight();
            case 2: return ofRandom(0.86f, 0.98f);
            default: return ofRandom(2, 4);
        }
    });
    ofSeedRandom(seed);
    SimpleParticle mote;
    EXPECT_EQ(mote.pos, ofPoint(expected[0], expected[1], 0));
    EXPECT_EQ(mote.damping, expected[2]);
    EXPECT_EQ(mote.radius, expected[3]);
    EXPECT_EQ(mote.startRadius, 5) << "only the radius is drawn";
    EXPECT_EQ(mote.startPos, ofPoint());
    EXPECT_EQ(mote.lifetime, -1);
    EXPECT_EQ(mote.birthTime, 0);
}

TEST_F(DustMote, StaysInsideTheWindowItWasPlacedIn) {
    // No seed is set, so the ranges have to hold for whatever state the generator is in.
    for (int i = 0; i < 2000; ++i) {
        SimpleParticle mote;
        ASSERT_TRUE(mote.pos.x >= 0 && mote.pos.x < 1024 && mote.pos.y >= 0 && mote.pos.y < 768);
        ASSERT_TRUE(mote.damping >= 0.86f && mote.damping < 0.98f);
        ASSERT_TRUE(mote.radius >= 2 && mote.radius < 4);
    }
}

TEST_F(DustMote, DriftsMostlySideways) {
    SimpleParticle mote;
    mote.vel = {1, 1, 1};
    auto draws = drawsAfterSeed(2, [](int) { return ofRandomf(); });
    ofSeedRandom(seed);
    mote.update();
    EXPECT_EQ(mote.vel.x, static_cast<float>(1 + draws[0] * 0.1));
    // Vertical drift is a fifth of the sideways one, at most 0.02 against 0.1 per update. It uses
    // the second draw, so x must be drawn before y.
    EXPECT_EQ(mote.vel.y, static_cast<float>(1 + draws[1] * 0.2 * 0.1));
    EXPECT_EQ(mote.vel.z, 1);
}

}  // namespace
