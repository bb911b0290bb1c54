// The collision broad phase: the pairs it lists are exactly the pairs that pass collideWith's
// per-axis test, and a system that collides through it evolves bit for bit like one that visits
// every ordered pair, with the same calls of onCollide in the same order.

#include "BroadPhase.h"
#include "Flake.h"
#include "ParticleSystem.h"
#include "ofImage.h"
#include "ofMath.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// What a scene is made of, in shares of the particles created.
struct SceneMix {
    // Becomes the suffix of the test's name in both suites, so it must be unique in the table and
    // made of letters, digits and underscores.
    const char* name;
    float width, height;   // the box most particles start in, pixels
    // One draw from 0 to 1 is spent on these shares in the order tested in place(), so they have
    // to add up to no more than 1. What remains is the share of ordinary particles, with radii
    // from 5 to 20.
    float small, big, huge, far, broken, coincident, degenerate, infiniteRadius;
};

// Makes particles from the mix with its own generator, so two runs of a scene agree.
class SceneMaker {
public:
    SceneMaker(const SceneMix& mix, unsigned seed) : mix(mix), rng(seed) {}

    // Fills in an ordinary particle first, then lets at most one kind overwrite part of it. The
    // statements and the braced lists run in a fixed order, so moving a draw changes every later
    // particle of the seed.
    void place(BaseParticle& particle, const std::vector<BaseParticle*>& others) {
        particle.pos = {uniform(0, mix.width), uniform(0, mix.height), uniform(-5, 5)};
        particle.radius = uniform(5, 20);
        particle.mass = uniform(1, 30);
        particle.vel = {uniform(-3, 3), uniform(-3, 3), 0};
        float kind = uniform(0, 1);
        // Each test takes its share off the same draw, and the first to go negative wins. With
        // mixed_radii, 0.15 - 0.1 leaves 0.05, then 0.05 - 0.08 is -0.03, so the particle is big.
        // A share of 0 is passed over, since the remainder stays at 0 or above.
        if ((kind -= mix.small) < 0) {
            particle.radius = uniform(0.5f, 3);
        } else if ((kind -= mix.big) < 0) {
            particle.radius = uniform(40, 150);
        } else if ((kind -= mix.huge) < 0) {
            particle.radius = uniform(500, 5000);
        } else if ((kind -= mix.far) < 0) {
            // Clusters far out, close enough to each other to overlap.
            const float anchors[] = {-1e7f, 3e7f, 1e9f, -4e12f, 3e38f};
            float anchor = anchors[pick(5)];
            // The spread has to grow with the anchor, or the cluster would collapse onto a few
            // representable floats. At 1e9 neighbouring floats are 64 apart and the spread is
            // 1000; at 1e7 a millionth would be only 10, so the floor of 50 applies.
            float spread = std::max(std::fabs(anchor) * 1e-6f, 50.0f);
            // The anchor enters y with its sign turned, so a cluster far to the right is also far
            // up, and the other way round.
            particle.pos = {anchor + uniform(-spread, spread), uniform(-spread, spread) - anchor, 0};
            particle.radius = spread * uniform(0.2f, 2);
        } else if ((kind -= mix.broken) < 0) {
            // Only one coordinate is spoiled, x or y at even odds; the other keeps its ordinary
            // value, so a test that looked at a single axis would be caught out.
            const float values[] = {nan, inf, -inf};
            (pick(2) ? particle.pos.x : particle.pos.y) = values[pick(3)];
        } else if ((kind -= mix.coincident) < 0 && !others.empty()) {
            // The list may already hold the particle itself, as in the pair tests, and picking it
            // changes nothing. With an empty list the remainder is already negative, so the next
            // test takes the particle and makes it degenerate.
            particle.pos = others[pick(static_cast<int>(others.size()))]->pos;
        } else if ((kind -= mix.degenerate) < 0) {
            particle.radius = pick(2) ? 0 : -uniform(0, 10);
        } else if ((kind -= mix.infiniteRadius) < 0) {
            particle.radius = inf;
        }
    }

    // The distribution is built anew for each call, so it carries nothing over and a value depends
    // on the generator alone.
    float uniform(float low, float high) { return std::uniform_real_distribution<float>(low, high)(rng); }
    // Gives 0 to count - 1, both included, so count must be at least 1.
    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(rng); }

private:
    SceneMix mix;
    std::mt19937 rng;
};

// The values follow the field order of SceneMix. The shares of the last scene add up to 0.265, so
// nearly three quarters of its particles stay ordinary.
const SceneMix mixes[] = {
    {"dense_uniform", 300, 300, 0, 0, 0, 0, 0, 0, 0, 0},
    {"mixed_radii", 640, 480, 0.1f, 0.08f, 0.02f, 0, 0, 0, 0, 0},
    {"far_and_broken", 640, 480, 0.05f, 0.02f, 0, 0.08f, 0.04f, 0, 0, 0},
    {"coincident_and_degenerate", 200, 200, 0.05f, 0.02f, 0, 0, 0, 0.1f, 0.05f, 0},
    {"everything", 400, 300, 0.05f, 0.05f, 0.01f, 0.04f, 0.03f, 0.05f, 0.03f, 0.005f},
};

// The reference answer: row a holds the partners of a in rising order, because the inner loop runs
// upward. Each ordered pair is tested on its own, so a pair found from both sides appears in both
// rows.
std::vector<std::vector<int>> bruteForcePairs(const std::vector<BaseParticle*>& particles) {
    std::vector<std::vector<int>> rows(particles.size());
    for (std::size_t a = 0; a < particles.size(); ++a) {
        for (std::size_t b = 0; b < particles.size(); ++b) {
            const BaseParticle& p = *particles[a];
            const BaseParticle& q = *particles[b];
            if (a != b && boxesOverlap(p.pos.x, p.pos.y, p.radius, q.pos.x, q.pos.y, q.radius)) {
                rows[a].push_back(static_cast<int>(b));
            }
        }
    }
    return rows;
}

void expectSamePairs(BroadPhase& broadPhase, const std::vector<BaseParticle*>& particles) {
    // False means the search gave up, which leaves no lists to compare. The assertion returns from
    // this helper only; the caller carries on.
    ASSERT_TRUE(broadPhase.findPairs(particles));
    auto expected = bruteForcePairs(particles);
    for (std::size_t a = 0; a < particles.size(); ++a) {
        // Comparing whole vectors checks more than membership: a partner listed twice or out of
        // rising order fails as well.
        std::vector<int> found(broadPhase.partnersBegin(static_cast<int>(a)), broadPhase.partnersEnd(static_cast<int>(a)));
        ASSERT_EQ(found, expected[a]) << "partners of particle " << a << " at (" << particles[a]->pos.x << ", "
                                      << particles[a]->pos.y << ") radius " << particles[a]->radius;
    }
}

// Keeps the particles alive while handing out the plain pointers that the tested code takes. When
// the storage grows only the owning pointers move, so the addresses in the list stay valid until
// this object goes.
class Owned {
public:
    BaseParticle* add() {
        storage.push_back(std::make_unique<BaseParticle>());
        list.push_back(storage.back().get());
        return list.back();
    }
    std::vector<BaseParticle*> list;

private:
    std::vector<std::unique_ptr<BaseParticle>> storage;
};

class PairsOfScene : public testing::TestWithParam<SceneMix> {};

TEST_P(PairsOfScene, AreExactlyThoseThatPassThePerAxisTest) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        SceneMaker maker(GetParam(), seed);
        Owned particles;
        // Seed 1 is a lone particle, which must not be paired with itself; seeds 2 to 6 give 300
        // to 900 particles.
        int count = seed == 1 ? 1 : 150 * static_cast<int>(seed);
        for (int i = 0; i < count; ++i) maker.place(*particles.add(), particles.list);
        BroadPhase broadPhase;
        expectSamePairs(broadPhase, particles.list);
    }
}

INSTANTIATE_TEST_SUITE_P(Mixes, PairsOfScene, testing::ValuesIn(mixes),
                         [](const testing::TestParamInfo<SceneMix>& info) { return info.param.name; });

// Radii and positions on a coarse lattice put many pairs exactly at touching distance and many
// centres exactly on cell borders, where rounding would first show.
TEST(BroadPhasePairs, TouchingPairsOnCellBorders) {
    // 0.1 and 0.3 have no exact binary form, so sums with them round, while the other radii add up
    // exactly.
    const float radii[] = {2.5f, 5, 7.5f, 10, 0.1f, 0.3f};
    for (float step : {2.5f, 5.0f, 0.1f, 1e6f, 16777216.0f}) {
        SCOPED_TRACE(step);
        Owned particles;
        std::mt19937 rng(7);
        for (int i = 0; i < 400; ++i) {
            BaseParticle* p = particles.add();
            // x runs from -7 to 12 steps and y from 0 to 19, so cells on both sides of zero are
            // used.
            p->pos = {step * static_cast<float>(rng() % 20) - step * 7, step * static_cast<float>(rng() % 20), 0};
            // At the two large steps the table's radii would be too small to reach a neighbouring
            // lattice point. Radii of 0, 1 or 2 steps keep exact touching possible, such as two
            // radii of one step at centres two steps apart.
            p->radius = step >= 1e6f ? step * static_cast<float>(rng() % 3) : radii[rng() % 6];
        }
        BroadPhase broadPhase;
        expectSamePairs(broadPhase, particles.list);
    }
}

TEST(BroadPhasePairs, FindsNothingWithoutAPositiveRadiusUnlessOneIsInfinite) {
    Owned particles;
    for (int i = 0; i < 5; ++i) particles.add()->radius = i % 2 ? 0.0f : -1.0f;
    BroadPhase broadPhase;
    expectSamePairs(broadPhase, particles.list);
    // Infinity plus 0 or -1 is still infinity, so the sum of the radii exceeds even the distance
    // of 1e30 set below. The same BroadPhase runs again, so results kept from the first search
    // would show.
    particles.add()->radius = inf;
    particles.list.back()->pos = {1e30f, 0, 0};
    expectSamePairs(broadPhase, particles.list);
}

TEST(BroadPhasePairs, GivesUpWhenEverythingOverlapsEverything) {
    Owned particles;
    std::mt19937 rng(3);
    // 2100 discs within a few pixels: over four million ordered pairs.
    for (int i = 0; i < 2100; ++i) {
        BaseParticle* p = particles.add();
        // Coordinates go from 0 to 4.9 while two radii add up to 20, so all 2100 × 2099 =
        // 4,407,900 ordered pairs overlap.
        p->pos = {static_cast<float>(rng() % 50) / 10, static_cast<float>(rng() % 50) / 10, 0};
        p->radius = 10;
    }
    BroadPhase broadPhase;
    EXPECT_FALSE(broadPhase.findPairs(particles.list));
    // The system then visits every pair itself, with the same result.
    ParticleSystem through, plain;
    plain.useBroadPhase = false;
    for (BaseParticle* p : particles.list) {
        // Each system gets its own copies in the same order, so velocity changes in one cannot
        // reach the other and index i means the same disc in both.
        for (ParticleSystem* system : {&through, &plain}) system->addParticle(new BaseParticle(*p));
    }
    through.collideAll();
    plain.collideAll();
    for (std::size_t i = 0; i < particles.list.size(); ++i) {
        ASSERT_EQ(std::memcmp(&through.particles[i]->vel, &plain.particles[i]->vel, sizeof(ofPoint)), 0) << i;
    }
}

// Everything a run shows, as raw bits: per update the particles' state in list order and the
// onCollide calls of that update in order.
using Trace = std::vector<std::uint32_t>;

// Comparing bits instead of floats lets a NaN match the same NaN, which the broken positions need,
// and tells 0 from -0.
void record(Trace& trace, float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    trace.push_back(bits);
}

class RecordingFlake : public Flake {
public:
    RecordingFlake(ofImage* picture, Trace* calls, float dieChance) : Flake(picture), calls(calls), dieChance(dieChance) {}

    void update() override {
        // The base class draws first and the line below draws once per update whether or not the
        // flake dies, so the shared generator stays in step between two equal runs.
        Flake::update();
        // Dies now and then during the particle pass, so dead particles take part in the
        // collisions of that sub-step.
        if (ofRandom(0, 1) < dieChance) kill();
    }
    void onCollide(BaseParticle* other) override {
        // Two words per call, the receiver's tag and then the other's. Tags are used because
        // addresses would differ from run to run.
        calls->push_back(static_cast<std::uint32_t>(tag));
        calls->push_back(static_cast<std::uint32_t>(other->tag));
        Flake::onCollide(other);   // draws a random number: the order of calls shows in the spins
    }

private:
    Trace* calls;
    float dieChance;
};

// Plays one scene with or without the broad phase. Two generators feed it, the global one for the
// flakes and the maker's for the scene, and both are seeded here; a draw added under only one
// setting would make the traces part.
Trace runScene(const SceneMix& mix, unsigned seed, int boundMode, bool broadPhase) {
    ofSeedRandom(seed);
    SceneMaker maker(mix, seed);
    ofImage picture;
    Trace trace, calls;
    // Declared after the picture and the call list, so it is destroyed before them, while its
    // flakes may still point to both.
    ParticleSystem system;
    system.useBroadPhase = broadPhase;
    system.useCollisions = true;
    // Leaves a margin of 200 around the box: for a width of 640, x runs from -200 to 840.
    system.setBounds({-200, -200, mix.width + 400, mix.height + 400});
    system.setBoundMode(boundMode);
    BaseParticleForce gravity;
    gravity.setup({0, 0.02f, 0}, {-100, -1000, 840, 1680});
    system.addForce(&gravity);
    int nextTag = 0;
    auto spawn = [&](int count) {
        for (int i = 0; i < count; ++i) {
            auto* flake = new RecordingFlake(&picture, &calls, 0.003f);
            maker.place(*flake, system.particles);
            // Numbers run on over the whole scene and are not reused, so a tag names one flake
            // even after others have gone.
            flake->tag = nextTag++;
            system.addParticle(flake);
        }
    };
    spawn(350);
    for (int update = 0; update < 40; ++update) {
        spawn(maker.pick(12));
        for (BaseParticle* p : system.particles) {
            // One roll settles both events: about 1 % of the particles are hit and a further 0.2 %
            // killed before each update.
            float roll = maker.uniform(0, 1);
            if (roll < 0.01f) p->onHit();
            else if (roll < 0.012f) p->kill();
        }
        if (!system.particles.empty() && maker.pick(4) == 0) {
            auto* spring = new BaseParticleSpring;
            // The ends are drawn independently, so both may turn out to be the same particle.
            spring->setup(system.getParticleAt(maker.uniform(0, 1)), system.getParticleAt(maker.uniform(0, 1)), 50);
            system.addSpring(spring);
        }
        calls.clear();
        system.update();
        // Counts precede the variable parts, so a missing particle or call shows as a differing
        // count and not just as shifted words.
        trace.push_back(static_cast<std::uint32_t>(system.particles.size()));
        for (BaseParticle* p : system.particles) {
            // Valid because only spawn adds particles here, and it makes nothing but
            // RecordingFlakes.
            auto* flake = static_cast<Flake*>(p);
            trace.push_back(static_cast<std::uint32_t>(p->tag));
            trace.push_back(p->alive);
            for (float value : {p->pos.x, p->pos.y, p->pos.z, p->vel.x, p->vel.y, p->vel.z, flake->spin,
                                flake->rotation, flake->alpha, flake->energy}) {
                record(trace, value);
            }
        }
        trace.push_back(static_cast<std::uint32_t>(calls.size()));
        trace.insert(trace.end(), calls.begin(), calls.end());
    }
    return trace;
}

class CollisionPass : public testing::TestWithParam<SceneMix> {};

TEST_P(CollisionPass, BroadPhaseRepeatsTheAllPairsRunBitForBit) {
    for (int mode : {PARTICLE_BOUNDS_KILL, PARTICLE_BOUNDS_BOUNCE, PARTICLE_BOUNDS_WRAP}) {
        unsigned seed = 100 + static_cast<unsigned>(mode);
        SCOPED_TRACE(testing::Message() << "bound mode " << mode);
        Trace plain = runScene(GetParam(), seed, mode, false);
        Trace through = runScene(GetParam(), seed, mode, true);
        // Guards against two nearly empty runs agreeing. A particle writes 12 words per update, so
        // 14,000 words take about 29 particles per update even without calls.
        ASSERT_GT(plain.size(), 40u * 350u);
        // The comparison stops at the end of the shorter trace, so both iterators must have
        // reached their ends for the runs to be equal.
        auto mismatch = std::mismatch(plain.begin(), plain.end(), through.begin(), through.end());
        EXPECT_TRUE(mismatch.first == plain.end() && mismatch.second == through.end())
            << "runs part at word " << (mismatch.first - plain.begin()) << " of " << plain.size();
    }
}

INSTANTIATE_TEST_SUITE_P(Mixes, CollisionPass, testing::ValuesIn(mixes),
                         [](const testing::TestParamInfo<SceneMix>& info) { return info.param.name; });

}  // namespace
