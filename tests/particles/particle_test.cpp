// A single particle: its lifetime check, collision response, repulsion and attraction.

#include "BaseParticle.h"
#include "ParticleTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace {

// A lifetime of -1 never runs out, and a negative age stands for a birth still to come. In each
// row exactly one of updates and killed is true: the check either updates the particle or kills
// it.
struct LifetimeCase {
    const char* name;
    int lifetime;   // ms
    int age;        // ms at the check
    bool updates;
    bool killed;
};

class LifetimeCheck : public testing::TestWithParam<LifetimeCase> {};

TEST_P(LifetimeCheck, KillsOnlyOnceTheAgeExceedsTheLifetime) {
    const LifetimeCase& c = GetParam();
    auto outcome = withStillClock([&](int now) {
        TrackingParticle particle;
        // birthTime is counted back from the same now that the check runs against, so the age is
        // exact to the millisecond. Rows that differ by one millisecond, such as 1000 and 1001,
        // would be unreliable on a running clock.
        particle.lifetime = c.lifetime;
        particle.birthTime = now - c.age;
        particle.checkAgeAndUpdate();
        return std::make_tuple(particle.updates, particle.kills, particle.alive);
    });
    EXPECT_EQ(std::get<0>(outcome), c.updates ? 1 : 0);
    EXPECT_EQ(std::get<1>(outcome), c.killed ? 1 : 0);
    EXPECT_EQ(std::get<2>(outcome), !c.killed);
}

// The comparison is strict: at age 1000 of 1000 the particle still updates, at 1001 it is killed
// without an update. A lifetime of 0 therefore survives its birth millisecond. The endless rows
// cover an age close to the int limit and one below zero.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, LifetimeCheck,
    testing::Values(LifetimeCase{"endless_and_old", -1, 2000000000, true, false},
                    LifetimeCase{"endless_born_later", -1, -50, true, false},
                    LifetimeCase{"at_its_lifetime", 1000, 1000, true, false},
                    LifetimeCase{"one_ms_past", 1000, 1001, false, true},
                    LifetimeCase{"young", 1000, 0, true, false},
                    LifetimeCase{"zero_lifetime_same_ms", 0, 0, true, false},
                    LifetimeCase{"zero_lifetime_next_ms", 0, 1, false, true}),
    [](const testing::TestParamInfo<LifetimeCase>& info) { return info.param.name; });

TEST(LifetimeCheck, SetupStartsTheLifeNow) {
    auto outcome = withStillClock([](int now) {
        TrackingParticle particle;
        particle.setup({1, 2, 3}, {4, 5, 6}, 7, 1000);
        return std::make_pair(particle.birthTime - now, particle.getAgeFraction());
    });
    EXPECT_EQ(outcome.first, 0);
    EXPECT_EQ(outcome.second, 0);
}

// The fraction is age over lifetime, held within 0 and 1: 500 of 1000 gives 0.5, 2000 of 1000
// stops at 1, and -100 gives 0 rather than -0.1. An endless particle has no end to measure against
// and stays at 0 whatever its age.
TEST(LifetimeCheck, AgeFractionRunsFromZeroToOne) {
    struct Case {
        int lifetime, age;
        float fraction;
    };
    for (Case c : {Case{-1, 5000, 0}, Case{-1, -5000, 0}, Case{1000, 500, 0.5f}, Case{1000, 2000, 1},
                   Case{1000, -100, 0}}) {
        float fraction = withStillClock([&](int now) {
            BaseParticle particle;
            particle.lifetime = c.lifetime;
            particle.birthTime = now - c.age;
            return particle.getAgeFraction();
        });
        EXPECT_FLOAT_EQ(fraction, c.fraction) << "lifetime " << c.lifetime << ", age " << c.age;
    }
}

struct CollisionCase {
    const char* name;
    ofPoint posB;
    float radiusA, radiusB;
    float massA, massB;
    // Worked for overlap_on_x: the distance is 8 and the radii add up to 10, so (8 - 10) / mass 2
    // = -1 along the direction from A to B.
    ofPoint deltaA;   // velocity change of A; B changes by the opposite
    bool told;
};

class CollisionResponse : public testing::TestWithParam<CollisionCase> {};

// Both particles start with different non-zero velocities, so a response that overwrote a velocity
// instead of adding to it would show. A collision changes velocities only; both positions must
// come out as they went in.
TEST_P(CollisionResponse, ChangesBothVelocitiesAndTellsOnlyTheFirst) {
    const CollisionCase& c = GetParam();
    TrackingParticle a, b;
    a.radius = c.radiusA;
    a.mass = c.massA;
    a.vel = {0.25f, -0.5f, 3};
    b.pos = c.posB;
    b.radius = c.radiusB;
    b.mass = c.massB;
    b.vel = {1, 1, 3};

    a.collideWith(&b);

    EXPECT_NEAR(a.vel.x - 0.25f, c.deltaA.x, 1e-6);
    EXPECT_NEAR(a.vel.y + 0.5f, c.deltaA.y, 1e-6);
    EXPECT_NEAR(b.vel.x - 1, -c.deltaA.x, 1e-6);
    EXPECT_NEAR(b.vel.y - 1, -c.deltaA.y, 1e-6);
    EXPECT_EQ(a.vel.z, 3);
    EXPECT_EQ(b.vel.z, 3);
    EXPECT_EQ(a.pos, ofPoint());
    EXPECT_EQ(b.pos, c.posB);
    ASSERT_EQ(a.collidedWith.size(), c.told ? 1u : 0u);
    if (c.told) {
        EXPECT_EQ(a.collidedWith[0], &b);
    }
    EXPECT_TRUE(b.collidedWith.empty());
}

// (d - rs) / mass along the unit vector from A to B, for B on the diagonal at (7, 7).
const float diagonalPush = static_cast<float>((std::sqrt(98.0) - 10) / std::sqrt(2.0) / 2);

// Touching does not count, since the distance must be below the sum of the radii. At (7.5, 7.5)
// each axis is within 10 but the distance is about 10.6, so a box test alone would be wrong. In
// mixed_radii_from_above the distance is 11 against 12, and -1 / 2 along (0, -1) gives A +0.5 in
// y. B's mass of 100 plays no part, as the caller's mass divides the push for both.
INSTANTIATE_TEST_SUITE_P(
    Pairs, CollisionResponse,
    testing::Values(
        CollisionCase{"overlap_on_x", {8, 0, 0}, 5, 5, 2, 2, {-1, 0, 0}, true},
        CollisionCase{"touching_is_apart", {10, 0, 0}, 5, 5, 2, 2, {0, 0, 0}, false},
        CollisionCase{"touching_on_y_is_apart", {0, -10, 0}, 5, 5, 2, 2, {0, 0, 0}, false},
        CollisionCase{"diagonal_overlap", {7, 7, 0}, 5, 5, 2, 2, {diagonalPush, diagonalPush, 0}, true},
        CollisionCase{"boxes_overlap_discs_apart", {7.5f, 7.5f, 0}, 5, 5, 2, 2, {0, 0, 0}, false},
        CollisionCase{"only_the_first_mass_counts", {8, 0, 0}, 5, 5, 4, 100, {-0.5f, 0, 0}, true},
        CollisionCase{"mixed_radii_from_above", {0, -11, 0}, 2, 10, 2, 2, {0, 0.5f, 0}, true},
        CollisionCase{"z_is_ignored", {8, 0, 500}, 5, 5, 2, 2, {-1, 0, 0}, true}),
    [](const testing::TestParamInfo<CollisionCase>& info) { return info.param.name; });

// A particle is at distance zero from itself and would otherwise count as an overlap and be told
// of it.
TEST(CollisionResponse, WithItselfChangesNothing) {
    TrackingParticle a;
    a.vel = {1, 2, 3};
    a.collideWith(&a);
    EXPECT_EQ(a.vel, ofPoint(1, 2, 3));
    EXPECT_TRUE(a.collidedWith.empty());
}

// Visiting a pair from both sides doubles the push. With the default radius and mass one visit
// changes each velocity by (8 - 10) / 2 = -1 along the line between them, so two visits give 2.
// Each particle is told once, on the visit it makes itself.
TEST(CollisionResponse, BothVisitsOfAPairPushEachApartByTheOverlap) {
    TrackingParticle a, b;
    b.pos = {0, 8, 0};
    a.collideWith(&b);
    b.collideWith(&a);
    EXPECT_EQ(a.vel, ofPoint(0, -2, 0));
    EXPECT_EQ(b.vel, ofPoint(0, 2, 0));
    EXPECT_EQ(a.collidedWith.size(), 1u);
    EXPECT_EQ(b.collidedWith.size(), 1u);
}

// At one point there is no direction between two particles: neither is pushed, also where the
// distance underflows to zero, and no NaN or infinity reaches a velocity. The overlap is still
// reported to the first of the pair.
TEST(CollisionResponse, CoincidentParticlesAreToldButNotPushed) {
    struct Case {
        const char* name;
        ofPoint offsetB;
    };
    for (Case c : {Case{"same_point", {0, 0, 0}}, Case{"same_point_other_z", {0, 0, 9}},
                   Case{"distance_underflows", {1e-30f, -1e-30f, 0}}}) {
        SCOPED_TRACE(c.name);
        TrackingParticle a, b;
        a.pos = {300, 200, 0};
        b.pos = a.pos + c.offsetB;
        a.vel = {1, 2, 0};
        // Both visits are made because each one reports only to its caller; a single visit would
        // leave b untold.
        a.collideWith(&b);
        b.collideWith(&a);
        EXPECT_EQ(a.vel, ofPoint(1, 2, 0));
        EXPECT_EQ(b.vel, ofPoint());
        EXPECT_EQ(a.collidedWith.size(), 1u);
        EXPECT_EQ(b.collidedWith.size(), 1u);
    }
}

// 1e-20 squared is 1e-40, below the smallest normal float but not yet zero, so a direction still
// exists. With nearly no distance the push is the whole sum of the radii over the mass, 10 / 2 =
// 5.
TEST(CollisionResponse, TinyDistanceStillGivesAFiniteDirection) {
    TrackingParticle a, b;
    b.pos = {1e-20f, 0, 0};
    a.collideWith(&b);
    // The square of the distance is subnormal here, so the unit vector is only nearly one long.
    EXPECT_NEAR(a.vel.x, -5, 1e-3);
    EXPECT_EQ(a.vel.y, 0);
    EXPECT_NEAR(b.vel.x, 5, 1e-3);
}

// point is an offset from the particle, not a place. For the row "inside" the distance is 5, so
// (10 - 5) / divisor 2 = 2.5, and along (0.6, 0.8) away from the point that is (-1.5, -2).
struct RepelCase {
    const char* name;
    ofPoint point;
    float radius, divisor;
    ofPoint delta;
};

class Repulsion : public testing::TestWithParam<RepelCase> {};

TEST_P(Repulsion, PushesAwayWithinTheRadiusOnly) {
    const RepelCase& c = GetParam();
    BaseParticle particle;
    particle.pos = {100, 100, 0};
    particle.vel = {1, 1, 1};
    particle.repelFrom(particle.pos + c.point, c.radius, c.divisor);
    EXPECT_NEAR(particle.vel.x - 1, c.delta.x, 1e-6);
    EXPECT_NEAR(particle.vel.y - 1, c.delta.y, 1e-6);
    EXPECT_EQ(particle.vel.z, 1);
}

// The distance to (7, 7) is about 9.9, which leaves a push of about 0.1 within the radius of 10.
// Divided by the root of 2 it is about 0.07 on each axis, negative because it points away from the
// point.
const float diagonalRepel = static_cast<float>(-(10 - std::sqrt(98.0)) / std::sqrt(2.0));

// The corner at (8, 8) lies within 10 on each axis but about 11.3 away, so it must not push. On
// the point itself there is no direction, and the velocity stays as it was.
INSTANTIATE_TEST_SUITE_P(
    Points, Repulsion,
    testing::Values(RepelCase{"inside", {3, 4, 0}, 10, 2, {-1.5f, -2, 0}},
                    RepelCase{"on_the_point", {0, 0, 0}, 10, 2, {0, 0, 0}},
                    RepelCase{"on_the_box_edge", {10, 0, 0}, 10, 2, {0, 0, 0}},
                    RepelCase{"diagonal_inside", {7, 7, 0}, 10, 1, {diagonalRepel, diagonalRepel, 0}},
                    RepelCase{"box_corner_outside_circle", {8, 8, 0}, 10, 1, {0, 0, 0}}),
    [](const testing::TestParamInfo<RepelCase>& info) { return info.param.name; });

// The pull grows with distance and has no cap: (10002 - 2) / 2 = 5000 in x and -4 / 2 = -2 in y.
// The two differ by 7 in z, yet z gets no velocity.
TEST(Attraction, PullsByTheDistanceOverTheDivisorWithoutLimit) {
    BaseParticle particle;
    particle.pos = {2, 0, 7};
    particle.attractTo({10002, -4, 0}, 2);
    EXPECT_EQ(particle.vel, ofPoint(5000, -2, 0));
}

// 3 and 4 give 5; with z counted the result would be 13.
TEST(Speed, IsPlanar) {
    BaseParticle particle;
    particle.vel = {3, -4, 12};
    EXPECT_FLOAT_EQ(particle.getSpeed(), 5);
}

}  // namespace
