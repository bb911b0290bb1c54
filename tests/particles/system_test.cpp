// The particle system: sub-steps, forces, velocity limit, bounds, removal, ownership, drawing
// and index queries.

#include "Flake.h"
#include "ParticleSystem.h"
#include "ParticleTestSupport.h"
#include "ofImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Comparisons with this value are false, so a clamp written as two plain comparisons could let it
// through to the conversion into an index.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// Adding hands the particle to the system, which deletes it on removal or at its own end. The
// returned pointer is only borrowed, so a test that outlasts the particle has to look at the log
// or the deaths counter instead.
TrackingParticle* addTracked(ParticleSystem& system, ofPoint pos, float radius = 5, EventLog* log = nullptr,
                             const char* name = "p", int* deaths = nullptr) {
    auto* particle = new TrackingParticle(log, name, deaths);
    particle->pos = pos;
    particle->radius = radius;
    system.addParticle(particle);
    return particle;
}

// Collisions and bounds are switched on so that these passes also run over an empty list. Without
// particles there is no index to clamp to, hence null.
TEST(ParticleSystem, EmptySystemDoesNothingAndFindsNothing) {
    ParticleSystem system;
    system.useCollisions = true;
    system.setBounds({0, 0, 10, 10});
    system.setBoundMode(PARTICLE_BOUNDS_KILL);
    system.update();
    system.draw();
    EXPECT_EQ(system.getParticleCount(), 0);
    EXPECT_EQ(system.getParticle(0), nullptr);
    EXPECT_EQ(system.getParticleAt(0.5f), nullptr);
}

// A fraction is scaled by the last index and rounded down: half of 4 particles is 0.5 * 3 = 1.5,
// so index 1, and 1 is the last particle. Out of range values stop at the nearer end, and a
// fraction that is not a number finds the first particle.
TEST(ParticleSystem, IndexQueriesClampIntoTheList) {
    struct Case {
        int count;
        bool byFraction;
        float where;
        int expected;
    };
    const Case cases[] = {
        {3, false, -5, 0}, {3, false, 10, 2}, {3, false, 1, 1}, {3, false, 0, 0},
        {3, true, 0.5f, 1}, {4, true, 0.5f, 1}, {3, true, 0, 0}, {3, true, 1, 2},
        {3, true, -2, 0}, {3, true, 7, 2}, {3, true, nan, 0}, {1, true, 0.99f, 0},
    };
    for (const Case& c : cases) {
        ParticleSystem system;
        std::vector<BaseParticle*> added;
        for (int i = 0; i < c.count; ++i) added.push_back(addTracked(system, {0, 0, 0}));
        BaseParticle* found = c.byFraction ? system.getParticleAt(c.where) : system.getParticle(static_cast<int>(c.where));
        EXPECT_EQ(found, added[c.expected]) << (c.byFraction ? "getParticleAt(" : "getParticle(") << c.where
                                            << ") of " << c.count;
    }
}

// Each sub-step adds the force, moves by the new velocity and only then damps it. The first leaves
// 0.02 * 0.98 = 0.0196, the second adds 0.02 for 0.0396, moves by that and leaves 0.038808. The
// two updates show that a system does two sub-steps unless told otherwise.
TEST(ParticleSystem, SubStepsIntegrateThenDamp) {
    BaseParticleForce gravity;
    gravity.setup({0, 0.02f, 0}, {-100, -1000, 840, 1680});
    ParticleSystem system;
    system.addForce(&gravity);
    auto* particle = addTracked(system, {320, 0, 0});
    system.update();
    // 0.02 moved in the first sub-step, 0.0396 in the second; damped twice by 0.98.
    EXPECT_FLOAT_EQ(particle->vel.y, 0.038808f);
    EXPECT_FLOAT_EQ(particle->pos.y, 0.0596f);
    EXPECT_EQ(particle->vel.x, 0);
    EXPECT_EQ(particle->updates, 2);
}

// A count of zero or less means no sub-step at all, so update() leaves everything as it was. The
// scene gives springs, integration and bounds something to do, which makes any step taken by
// mistake visible.
TEST(ParticleSystem, IterationsSetTheNumberOfSubSteps) {
    for (int iterations : {-1, 0, 1, 3}) {
        EventLog log;
        ParticleSystem system;
        system.iterations = iterations;
        system.useCollisions = true;
        system.setBounds({0, 0, 10, 10});
        system.setBoundMode(PARTICLE_BOUNDS_KILL);
        auto* a = addTracked(system, {0, 0, 0}, 5, &log, "a");
        auto* b = addTracked(system, {5, 0, 0}, 5, &log, "b");
        a->vel = {1, 0, 0};
        auto* spring = new TrackingSpring(&log);
        // The spring takes its rest length from where its ends are now, 5 apart, so b has to be
        // moved after this call for the spring to be stretched.
        spring->setup(a, b, 1000);
        b->pos.x = 30;   // stretched a little, and outside the bounds
        system.addSpring(spring);
        system.update();
        int steps = std::max(iterations, 0);
        EXPECT_EQ(a->updates, steps) << iterations << " iterations";
        // b may be read only in this branch. With three sub-steps it is killed at the end of the
        // first and deleted in the second, which leaves the pointer dangling.
        if (steps == 0) {
            EXPECT_EQ(a->vel, ofPoint(1, 0, 0)) << "no spring, collision or integration";
            EXPECT_EQ(a->pos, ofPoint());
            EXPECT_TRUE(b->alive) << "no bounds";
        }
    }
}

struct ClampCase {
    const char* name;
    ofPoint vel;
    ofPoint velAfter;   // the move itself is the full velocity
};

class VelocityClamp : public testing::TestWithParam<ClampCase> {};

// The order is move, limit, damp. A speed of 30 moves the particle by 30, is cut to 20 and then
// damped to 20 * 0.98 = 19.6. Only x and y are limited: 30 in z is merely damped to 29.4.
TEST_P(VelocityClamp, LimitsEachAxisAfterTheMove) {
    const ClampCase& c = GetParam();
    ParticleSystem system;
    system.iterations = 1;
    auto* particle = addTracked(system, {0, 0, 0});
    particle->vel = c.vel;
    system.update();
    EXPECT_EQ(particle->pos, c.vel);
    EXPECT_FLOAT_EQ(particle->vel.x, c.velAfter.x);
    EXPECT_FLOAT_EQ(particle->vel.y, c.velAfter.y);
    EXPECT_FLOAT_EQ(particle->vel.z, c.velAfter.z);
}

INSTANTIATE_TEST_SUITE_P(
    Speeds, VelocityClamp,
    testing::Values(ClampCase{"fast_x", {30, 0, 0}, {19.6f, 0, 0}},
                    ClampCase{"fast_both_and_z_unlimited", {-30, 25, 30}, {-19.6f, 19.6f, 29.4f}},
                    ClampCase{"at_the_limit", {20, -20, 0}, {19.6f, -19.6f, 0}},
                    ClampCase{"slow", {3, -4, 0}, {2.94f, -3.92f, 0}}),
    [](const testing::TestParamInfo<ClampCase>& info) { return info.param.name; });

// Being fixed takes a particle out of force, move, limit and damping, but not out of its own
// update, collisions or bounds. Its velocity may therefore hold a value above the limit that moves
// nothing.
TEST(ParticleSystem, FixedParticleRunsItsUpdateButIsNotMovedByTheSystem) {
    BaseParticleForce gravity;
    gravity.setup({0, 1, 0}, {-1000, -1000, 2000, 2000});
    ParticleSystem system;
    system.iterations = 1;
    system.addForce(&gravity);
    system.useCollisions = true;
    auto* fixed = addTracked(system, {0, 0, 0});
    fixed->fixed = true;
    fixed->vel = {30, 0, 0};
    auto* neighbour = addTracked(system, {8, 0, 0});
    // Particles move before collisions are tested. A free neighbour would first fall by 1, and the
    // push would no longer lie exactly along x. Held at distance 8, each of the two visits takes 1
    // from the velocity: 30 - 2 = 28.
    neighbour->fixed = true;
    system.update();
    EXPECT_EQ(fixed->updates, 1);
    EXPECT_EQ(fixed->pos, ofPoint());
    // No force, clamp or damping; collisions still change its velocity.
    EXPECT_EQ(fixed->vel, ofPoint(28, 0, 0));
    EXPECT_EQ(fixed->collidedWith.size(), 1u);
    // Bounds act on it too.
    system.setBounds({100, 100, 10, 10});
    system.setBoundMode(PARTICLE_BOUNDS_KILL);
    // Called directly rather than through update(), so no later pass can remove the particle
    // before alive is read.
    system.applyBounds();
    EXPECT_FALSE(fixed->alive);
}

// The bounds are so small that both particles are outside, which brings a kill for each into the
// log. The force is zero and serves only to record when it is asked.
TEST(ParticleSystem, SubStepRunsSpringsForceHooksParticlesCollisionsThenBounds) {
    EventLog log;
    TrackingForce force(&log);
    force.setup({0, 0, 0}, {-100, -100, 200, 200});
    ParticleSystem system;
    system.iterations = 1;
    system.addForce(&force);
    system.useCollisions = true;
    system.setBounds({0, 0, 1, 1});
    system.setBoundMode(PARTICLE_BOUNDS_KILL);
    auto* a = addTracked(system, {50, 0, 0}, 5, &log, "a");
    auto* b = addTracked(system, {58, 0, 0}, 5, &log, "b");
    // A stretched spring: its correction must already show in this sub-step's move.
    auto* spring = new BaseParticleSpring;
    // The rest length is the 8 between the ends at this moment. Moving b to 59 afterwards
    // stretches the spring by 1, and that is what takes a from 50 to 51.
    spring->setup(a, b, 1);
    b->pos.x = 59;
    system.addSpring(spring);
    system.update();
    EXPECT_EQ(a->pos.x, 51);
    // The force is updated once per sub-step, before any particle. Each particle then runs its own
    // update before its force is asked for, and all have moved before the first collision is told.
    // Bounds come last, so a particle killed there has still taken part in the collisions of that
    // sub-step.
    EXPECT_EQ(log.events, (std::vector<std::string>{"force.update", "a.update", "force.getForce", "b.update",
                                                    "force.getForce", "a.onCollide", "b.onCollide", "a.kill",
                                                    "b.kill"}));
}

struct BoundsCase {
    const char* name;
    int mode;
    ofPoint pos, vel;
    ofPoint posAfter, velAfter;
    bool killed;
};

class Bounds : public testing::TestWithParam<BoundsCase> {};

// A particle is outside only when it is past an edge by more than its radius; exactly at that
// distance it still counts as inside. Calling applyBounds() directly keeps movement and damping
// out of the expected values.
TEST_P(Bounds, ActOnlyOnParticlesWhollyOutside) {
    const BoundsCase& c = GetParam();
    ParticleSystem system;
    // Kill cases use the flake layer's bounds, the others the camera space.
    bool kill = c.mode == PARTICLE_BOUNDS_KILL;
    system.setBounds(kill ? ofRectangle(-500, -500, 1640, 980) : ofRectangle(0, 0, 640, 480));
    system.setBoundMode(c.mode);
    auto* particle = addTracked(system, c.pos, kill ? 10 : c.mode == PARTICLE_BOUNDS_BOUNCE ? 3 : 2);
    particle->vel = c.vel;
    system.applyBounds();
    EXPECT_EQ(particle->pos, c.posAfter);
    EXPECT_EQ(particle->vel, c.velAfter);
    EXPECT_EQ(particle->alive, !c.killed);
}

constexpr int K = PARTICLE_BOUNDS_KILL, B = PARTICLE_BOUNDS_BOUNCE, W = PARTICLE_BOUNDS_WRAP;

// Bounce puts the particle back on the line one radius outside the edge and negates that axis'
// velocity: -3.5 with radius 3 becomes -3. It treats both axes at a corner. Wrap goes to the
// opposite line and drops the overshoot, so 900 lands on -2 just as 642.5 does; when x wraps, y is
// left for later. An unknown mode does nothing.
INSTANTIATE_TEST_SUITE_P(
    Edges, Bounds,
    testing::Values(
        // kill: x from -510 to 1150, y from -510 to 490 with radius 10
        BoundsCase{"kill_below", K, {0, 490.5f, 0}, {}, {0, 490.5f, 0}, {}, true},
        BoundsCase{"kill_on_bottom", K, {0, 490, 0}, {}, {0, 490, 0}, {}, false},
        BoundsCase{"kill_on_left", K, {-510, 0, 0}, {}, {-510, 0, 0}, {}, false},
        BoundsCase{"kill_left", K, {-510.5f, 0, 0}, {}, {-510.5f, 0, 0}, {}, true},
        BoundsCase{"kill_on_right", K, {1150, 0, 0}, {}, {1150, 0, 0}, {}, false},
        BoundsCase{"kill_right", K, {1150.5f, 0, 0}, {}, {1150.5f, 0, 0}, {}, true},
        BoundsCase{"kill_above", K, {0, -510.5f, 0}, {}, {0, -510.5f, 0}, {}, true},
        // bounce: x from -3 to 643, y from -3 to 483 with radius 3
        BoundsCase{"bounce_left", B, {-3.5f, 10, 0}, {-1, 2, 0}, {-3, 10, 0}, {1, 2, 0}, false},
        BoundsCase{"bounce_on_left", B, {-3, 10, 0}, {-1, 2, 0}, {-3, 10, 0}, {-1, 2, 0}, false},
        BoundsCase{"bounce_right", B, {644, 10, 0}, {2, 0, 0}, {643, 10, 0}, {-2, 0, 0}, false},
        BoundsCase{"bounce_corner", B, {-4, 490, 0}, {-1, 5, 0}, {-3, 483, 0}, {1, -5, 0}, false},
        BoundsCase{"bounce_top", B, {10, -3.5f, 0}, {0, -1, 0}, {10, -3, 0}, {0, 1, 0}, false},
        // wrap: x from -2 to 642, y from -2 to 482 with radius 2
        BoundsCase{"wrap_left", W, {-2.5f, 5, 0}, {-1, 1, 0}, {642, 5, 0}, {-1, 1, 0}, false},
        BoundsCase{"wrap_right", W, {642.5f, 5, 0}, {}, {-2, 5, 0}, {}, false},
        BoundsCase{"wrap_on_left", W, {-2, 5, 0}, {}, {-2, 5, 0}, {}, false},
        BoundsCase{"wrap_top", W, {5, -2.5f, 0}, {}, {5, 482, 0}, {}, false},
        BoundsCase{"wrap_bottom", W, {5, 482.5f, 0}, {}, {5, -2, 0}, {}, false},
        BoundsCase{"wrap_corner_x_first", W, {-2.5f, -2.5f, 0}, {}, {642, -2.5f, 0}, {}, false},
        BoundsCase{"wrap_from_a_wide_window", W, {900, 100, 0}, {}, {-2, 100, 0}, {}, false},
        // any other mode
        BoundsCase{"other_mode", 3, {-900, -900, 0}, {1, 1, 0}, {-900, -900, 0}, {1, 1, 0}, false}),
    [](const testing::TestParamInfo<BoundsCase>& info) { return info.param.name; });

// The bounce negates whatever velocity there is, and zero becomes negative zero. That compares
// equal to zero, so only the sign bit can tell them apart.
TEST(Bounds, BounceTurnsAZeroVelocityNegative) {
    ParticleSystem system;
    system.setBounds({0, 0, 640, 480});
    system.setBoundMode(PARTICLE_BOUNDS_BOUNCE);
    auto* particle = addTracked(system, {-10, -10, 0});
    system.applyBounds();
    EXPECT_TRUE(std::signbit(particle->vel.x));
    EXPECT_TRUE(std::signbit(particle->vel.y));
}

// After the first wrap x is 642, exactly on the outer line and thus inside, so the second sub-step
// leaves x alone and gets to y: -2.5 is beyond -2 and goes to 482.
TEST(Bounds, WrapMovesTheSecondAxisInTheNextSubStep) {
    ParticleSystem system;
    system.iterations = 1;
    system.setBounds({0, 0, 640, 480});
    system.setBoundMode(PARTICLE_BOUNDS_WRAP);
    auto* particle = addTracked(system, {-2.5f, -2.5f, 0}, 2);
    system.update();
    EXPECT_EQ(particle->pos, ofPoint(642, -2.5f, 0));
    system.update();
    EXPECT_EQ(particle->pos, ofPoint(642, 482, 0));
}

// setBounds() switches the bounds on but chooses no mode, and until one is set the particle is
// left alone even far outside. Setting a rectangle again must not reset the mode.
TEST(Bounds, NeedAModeAndABoundsRectangle) {
    ParticleSystem system;
    auto* particle = addTracked(system, {-900, -900, 0});
    system.update();   // bounds off
    system.setBounds({0, 0, 640, 480});
    EXPECT_TRUE(system.useBounds);
    system.update();   // no mode set yet
    EXPECT_TRUE(particle->alive);
    system.setBoundMode(PARTICLE_BOUNDS_KILL);
    system.setBounds({0, 0, 640, 480});
    EXPECT_EQ(system.boundMode, PARTICLE_BOUNDS_KILL) << "setBounds keeps the mode";
    system.applyBounds();
    EXPECT_FALSE(particle->alive);
}

// A kill only marks the particle. The removal is done by the next particle pass when it reaches
// the dead one, here the second of the two default sub-steps, and the dead particle gets no
// further update.
TEST(Removal, KilledInTheFirstSubStepIsRemovedInTheSecond) {
    // Declared before the system and so destroyed after it: the system's end deletes the tracked
    // particles, and they still write to the log.
    EventLog log;
    ParticleSystem system;
    system.setBounds({-500, -500, 1640, 980});
    system.setBoundMode(PARTICLE_BOUNDS_KILL);
    addTracked(system, {0, 490.5f, 0}, 10, &log, "out");
    auto* stays = addTracked(system, {0, 490, 0}, 10, &log, "in");
    system.update();
    EXPECT_EQ(log.events, (std::vector<std::string>{"out.update", "in.update", "out.kill", "out.deleted",
                                                    "in.update"}));
    EXPECT_EQ(system.particles, std::vector<BaseParticle*>{stays});
}

TEST(Removal, DeadParticlesLeaveWithTheirSpringsAndOthersKeepTheirOrder) {
    EventLog log;
    ParticleSystem system;
    system.iterations = 1;
    auto* a = addTracked(system, {0, 0, 0}, 5, &log, "a");
    auto* b = addTracked(system, {20, 0, 0}, 5, &log, "b");
    auto* c = addTracked(system, {40, 0, 0}, 5, &log, "c");
    auto* d = addTracked(system, {60, 0, 0}, 5, &log, "d");
    auto* e = addTracked(system, {80, 0, 0}, 5, &log, "e");
    // Each spring is set up with its ends where they stay, so it is at rest and moves nothing.
    auto link = [&](BaseParticle* x, BaseParticle* y, const char* name) {
        auto* spring = new TrackingSpring(&log, name);
        spring->setup(x, y, 1);
        system.addSpring(spring);
        return spring;
    };
    auto* ad = link(a, d, "ad");
    link(b, a, "ba");
    auto* de = link(d, e, "de");
    link(a, b, "ab");
    link(c, e, "ce");
    b->kill();
    c->kill();
    // kill() writes to the log as well; clearing it leaves just what the update does.
    log.events.clear();

    system.update();

    EXPECT_EQ(system.particles, (std::vector<BaseParticle*>{a, d, e}));
    EXPECT_EQ(system.springs, (std::vector<BaseParticleSpring*>{ad, de}));
    // Removal happens in list order, mixed with the updates of the living. When the pass reaches
    // b, the springs holding it at either end go first, in their own order, and then b itself.
    // Deleting b before them would leave springs that point at freed memory.
    EXPECT_EQ(log.events, (std::vector<std::string>{"a.update", "ba.deleted", "ab.deleted", "b.deleted",
                                                    "ce.deleted", "c.deleted", "d.update", "e.update"}));
}

TEST(Removal, KilledInTheLastSubStepIsDrawnOnceMore) {
    ParticleSystem system;
    system.setBounds({0, 0, 640, 480});
    system.setBoundMode(PARTICLE_BOUNDS_KILL);
    auto* particle = addTracked(system, {320, 240, 0});
    int deaths = 0;
    auto* leaving = addTracked(system, {320, 484, 0}, 5, nullptr, "p", &deaths);
    // With radius 5 the limit is 485. The first sub-step reaches 484.75, still inside; damped to
    // 0.735, the second reaches 485.485 and is killed. No pass follows in this update, so the
    // particle stays in the list for the draw.
    leaving->vel = {0, 0.75f, 0};   // out by more than its radius during the second sub-step
    system.update();
    EXPECT_FALSE(leaving->alive);
    EXPECT_EQ(leaving->updates, 2);
    system.draw();
    EXPECT_EQ(leaving->draws, 1);
    EXPECT_EQ(particle->draws, 1);
    system.update();
    // The particle is gone by now, so its end is read from the counter and not through the
    // pointer.
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(system.getParticleCount(), 1);
}

// alive is looked at before the particle's update and not again after it. The force still gives 1,
// the move takes it to x = 1 and damping leaves 0.98. The particle stays counted until the next
// pass.
TEST(Removal, DyingInItsOwnUpdateStillMovesInThatPass) {
    BaseParticleForce push;
    push.setup({1, 0, 0}, {-10, -10, 20, 20});
    ParticleSystem system;
    system.iterations = 1;
    system.addForce(&push);
    auto* particle = addTracked(system, {0, 0, 0});
    particle->dieInUpdate = true;
    system.update();
    EXPECT_FALSE(particle->alive);
    EXPECT_EQ(particle->pos, ofPoint(1, 0, 0));
    EXPECT_FLOAT_EQ(particle->vel.x, 0.98f);
    EXPECT_EQ(system.getParticleCount(), 1);
}

// Particles and springs are handed over with new, while the force lives on the stack and belongs
// to the test. The inner block ends the system first, so the counters show what it deleted and the
// force is still alive when they are read.
TEST(Ownership, SystemDeletesParticlesAndSpringsButNotForces) {
    int particleDeaths = 0, springDeaths = 0, forceDeaths = 0;
    EventLog log;
    TrackingForce force(&log, &forceDeaths);
    {
        ParticleSystem system;
        system.addForce(&force);
        auto* a = addTracked(system, {0, 0, 0}, 5, nullptr, "a", &particleDeaths);
        auto* b = addTracked(system, {9, 0, 0}, 5, nullptr, "b", &particleDeaths);
        auto* spring = new TrackingSpring(nullptr, "s", &springDeaths);
        spring->setup(a, b, 1);
        system.addSpring(spring);
        system.update();
    }
    EXPECT_EQ(particleDeaths, 2);
    EXPECT_EQ(springDeaths, 1);
    EXPECT_EQ(forceDeaths, 0);
}

TEST(Drawing, SpringsFirstThenParticlesInOrderDeadOnesIncluded) {
    EventLog log;
    ParticleSystem system;
    auto* a = addTracked(system, {0, 0, 0}, 5, &log, "a");
    auto* b = addTracked(system, {9, 0, 0}, 5, &log, "b");
    auto* spring = new TrackingSpring(&log, "s");
    spring->setup(a, b, 1);
    system.addSpring(spring);
    // A spring that was never set up has no ends to draw between. It stays in the list but leaves
    // no entry in the log.
    auto* loose = new TrackingSpring(&log, "loose");
    system.addSpring(loose);
    // Set directly because kill() would add an entry of its own to the log.
    a->alive = false;
    system.draw();
    EXPECT_EQ(log.events, (std::vector<std::string>{"s.draw", "a.draw", "b.draw"}));
}

TEST(Collisions, OverlappingFlakesAreEachToldOncePerSubStepAndSeparate) {
    // Counts each call and then passes it on, so the flake's own response to a collision still
    // takes place.
    struct TellingFlake : Flake {
        using Flake::Flake;
        void onCollide(BaseParticle* other) override {
            ++told;
            Flake::onCollide(other);
        }
        int told = 0;
    };
    ofImage picture;
    ParticleSystem system;
    system.useCollisions = true;
    auto* a = new TellingFlake(&picture);
    auto* b = new TellingFlake(&picture);
    a->setup({100, 100, 0}, {}, 10, -1);
    b->setup({106, 108, 0}, {}, 10, -1);   // 10 apart, radii 20
    a->mass = b->mass = 20;                 // heavy enough to still overlap in the second sub-step
    system.addParticle(a);
    system.addParticle(b);
    system.update();
    // Two sub-steps with one report each. Both visits of the pair happen in every sub-step, but
    // each visit tells only the flake that makes it, so the count is 2 and not 4.
    EXPECT_EQ(a->told, 2);
    EXPECT_EQ(b->told, 2);
    // Apart along the line between their centres, (0.6, 0.8) from a to b. The flutter changes
    // x only, so the y parts stay exact mirrors.
    EXPECT_LT(a->vel.y, -1);
    EXPECT_EQ(a->vel.y, -b->vel.y);
    EXPECT_LT(a->vel.x, -0.5f);
    EXPECT_GT(b->vel.x, 0.5f);
}

}  // namespace
