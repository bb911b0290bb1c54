// Forces limited to a rectangle, and springs between two particles.

#include "BaseParticle.h"
#include "BaseParticleForce.h"
#include "BaseParticleSpring.h"
#include "ParticleTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

struct AreaCase {
    const char* name;
    ofPoint position;
    bool acts;
};

class ForceArea : public testing::TestWithParam<AreaCase> {};

// The flake gravity of the scene: x from -100 to 740, y from -1000 to 680, edges included.
TEST_P(ForceArea, ActsInsideTheRectangleEdgesIncluded) {
    const AreaCase& c = GetParam();
    BaseParticleForce gravity;
    gravity.setup({0, 0.02f, 0.5f}, {-100, -1000, 840, 1680});
    BaseParticle particle;
    particle.pos = c.position;
    // Starting from 1 on each axis shows that the force is added to the velocity and does not
    // replace it.
    particle.vel = {1, 1, 1};
    gravity.applyTo(&particle);
    // One application adds the force once: 1 + 0.02 on y and 1 + 0.5 on z, while x stays at 1
    // because the force has no x part.
    EXPECT_EQ(particle.vel, c.acts ? ofPoint(1, 1.02f, 1.5f) : ofPoint(1, 1, 1));
}

// 740.01 and -1000.01 are far enough from the edges for a float to hold the difference.
// Comparisons with NaN are false, so the NaN cases hold only if a particle must prove it is
// inside, not merely fail to be outside.
INSTANTIATE_TEST_SUITE_P(
    Edges, ForceArea,
    testing::Values(AreaCase{"inside", {300, 200, 0}, true}, AreaCase{"right_edge", {740, 0, 0}, true},
                    AreaCase{"past_right_edge", {740.01f, 0, 0}, false}, AreaCase{"left_edge", {-100, 0, 0}, true},
                    AreaCase{"past_left_edge", {-100.01f, 0, 0}, false}, AreaCase{"top_edge", {0, -1000, 0}, true},
                    AreaCase{"above_top_edge", {0, -1000.01f, 0}, false},
                    AreaCase{"bottom_edge", {0, 680, 0}, true}, AreaCase{"below_bottom_edge", {0, 680.01f, 0}, false},
                    AreaCase{"corner", {740, 680, 0}, true}, AreaCase{"z_does_not_matter", {0, 0, -1e9f}, true},
                    AreaCase{"nan_x", {nan, 0, 0}, false}, AreaCase{"nan_y", {0, nan, 0}, false}),
    [](const testing::TestParamInfo<AreaCase>& info) { return info.param.name; });

TEST(ForceArea, DefaultAreaIsTheOriginOnly) {
    BaseParticleForce force;
    // The force is set directly and setup is left out, so the rectangle keeps its default. Because
    // edges count as inside, an area without size still contains its one point.
    force.force = {1, 2, 3};
    BaseParticle atOrigin, beside;
    beside.pos = {0.001f, 0, 0};
    force.applyTo(&atOrigin);
    force.applyTo(&beside);
    EXPECT_EQ(atOrigin.vel, ofPoint(1, 2, 3));
    EXPECT_EQ(beside.vel, ofPoint());
}

// A force that grows with the particle's radius: applyTo goes through getForce, but only
// inside the area.
class RadiusForce : public BaseParticleForce {
public:
    ofPoint getForce(BaseParticle* particle) override {
        // Counting the calls shows whether the area was tested first: a velocity of zero alone
        // could not tell a refused particle from an unused answer.
        ++asked;
        return force * particle->radius;
    }
    int asked = 0;
};

TEST(ForceArea, SubclassDecidesTheForceNotTheArea) {
    RadiusForce force;
    force.setup({0, 0.5f, 0}, {0, 0, 100, 100});
    BaseParticle inside, outside;
    inside.pos = {50, 50, 0};
    // Radius 4 times the force 0.5 gives the change of 2 expected on y.
    inside.radius = 4;
    outside.pos = {150, 50, 0};
    force.applyTo(&inside);
    force.applyTo(&outside);
    EXPECT_EQ(inside.vel, ofPoint(0, 2, 0));
    EXPECT_EQ(outside.vel, ofPoint());
    EXPECT_EQ(force.asked, 1);
}

struct SpringCase {
    const char* name;
    bool aFixed, bFixed;
    // A fixed end changes by 0 and its share is not passed on: the free end still gets 0.5, not 1.
    float deltaA, deltaB;   // x velocity changes
};

class Spring : public testing::TestWithParam<SpringCase> {};

// Set up 10 apart, then stretched to 12 with softness 4: a correction of 0.5 to each free end.
TEST_P(Spring, PullsEachFreeEndByTheWholeCorrection) {
    const SpringCase& c = GetParam();
    BaseParticle a, b;
    a.pos = {100, 50, 0};
    b.pos = {110, 50, 0};
    BaseParticleSpring spring;
    spring.setup(&a, &b, 4);
    // The rest length is the distance at set-up, 110 - 100. It has to stay at 10 when b is moved
    // afterwards, or the stretch would vanish.
    EXPECT_EQ(spring.restLength, 10);
    b.pos.x = 112;
    a.fixed = c.aFixed;
    b.fixed = c.bFixed;
    spring.update();
    EXPECT_EQ(a.vel, ofPoint(c.deltaA, 0, 0));
    EXPECT_EQ(b.vel, ofPoint(c.deltaB, 0, 0));
    EXPECT_EQ(b.pos.x, 112) << "springs move velocities only";
}

INSTANTIATE_TEST_SUITE_P(Ends, Spring,
                         testing::Values(SpringCase{"both_free", false, false, 0.5f, -0.5f},
                                         SpringCase{"a_fixed", true, false, 0, -0.5f},
                                         SpringCase{"b_fixed", false, true, 0.5f, 0},
                                         SpringCase{"both_fixed", true, true, 0, 0}),
                         [](const testing::TestParamInfo<SpringCase>& info) { return info.param.name; });

TEST(Spring, CompressedPushesApartAlongTheLine) {
    BaseParticle a, b;
    b.pos = {6, 8, 0};   // 10 apart
    BaseParticleSpring spring;
    spring.setup(&a, &b, 2);
    b.pos = {3, 4, 0};   // 5 apart: correction (10 - 5) / 2 = 2.5 along (0.6, 0.8)
    spring.update();
    // The correction of 2.5 along (0.6, 0.8) is (1.5, 2), subtracted from a and added to b.
    // Normalising the direction can round, hence the comparison with a small tolerance.
    EXPECT_FLOAT_EQ(a.vel.x, -1.5f);
    EXPECT_FLOAT_EQ(a.vel.y, -2);
    EXPECT_FLOAT_EQ(b.vel.x, 1.5f);
    EXPECT_FLOAT_EQ(b.vel.y, 2);
}

TEST(Spring, CoincidentEndsDoNothing) {
    BaseParticle a, b;
    b.pos = {10, 0, 0};
    BaseParticleSpring spring;
    spring.setup(&a, &b, 1);
    // Two ends at one point have no direction, and dividing by the zero distance would put NaN
    // into both velocities. The rest length is still 10, so the correction itself is not zero and
    // the case needs its own exit.
    b.pos = a.pos;
    spring.update();
    EXPECT_EQ(a.vel, ofPoint());
    EXPECT_EQ(b.vel, ofPoint());
}

TEST(Spring, WithANullEndIsInert) {
    BaseParticle a, b;
    b.pos = {10, 0, 0};
    for (bool nullFirst : {true, false}) {
        TrackingSpring spring;
        spring.setup(&a, &b, 3);
        // Linking first and then passing a null end shows that the second call unlinks the spring
        // but takes nothing else over: a softness of 99 would mean it had.
        spring.setup(nullFirst ? nullptr : &a, nullFirst ? &b : nullptr, 99);
        EXPECT_EQ(spring.softness, 3) << "kept from the linked set-up";
        EXPECT_EQ(spring.restLength, 10);
        spring.update();
        spring.drawIfLinked();
        EXPECT_EQ(a.vel, ofPoint());
        EXPECT_EQ(b.vel, ofPoint());
        EXPECT_EQ(spring.draws, 0);
    }
    // The counterpart to the loop: a linked spring does draw, so the zero counts above come from
    // the missing end and not from a counter that stands still.
    TrackingSpring linked;
    linked.setup(&a, &b, 3);
    linked.drawIfLinked();
    EXPECT_EQ(linked.draws, 1);
}

}  // namespace
