// Cost of one flake-layer update with the collision broad phase and with the plain pass over
// every ordered pair, for growing numbers of flakes in the 640x480 camera space.
//
// Each repetition builds the same scene afresh (flakes at rest, radius 10..20, mass 20, at
// random points of the space, with the scene's gravity, kill bounds and collisions) and times
// one update of its two sub-steps. Times are the thread's CPU time, which a shared machine
// disturbs less than the wall clock; figures are medians; read them as ratios.
//
// In a fixed space the flakes crowd as their number grows, so the pairs that really overlap grow
// with the square of the count and bound what any broad phase can save. A second table keeps
// the crowding of 300 flakes in 640x480 and grows the space instead: there the broad phase
// should cost about linear time.
//
// Usage: bench_particles [max flakes]   (default 10000)

#include "Figures.h"
#include "Flake.h"
#include "ParticleSystem.h"
#include "ofImage.h"
#include "ofMath.h"

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

struct Scene {
    ofImage picture;
    BaseParticleForce gravity;
    ParticleSystem system;

    // `scale` stretches the 640x480 space and the scene's bounds and gravity area with it.
    Scene(int flakes, bool broadPhase, float scale) {
        ofSeedRandom(12345);
        system.setBounds({-500 * scale, -500 * scale, 1640 * scale, 980 * scale});
        system.setBoundMode(PARTICLE_BOUNDS_KILL);
        system.useCollisions = true;
        system.useBroadPhase = broadPhase;
        gravity.setup({0, 0.02f, 0}, {-100 * scale, -1000 * scale, 840 * scale, 1680 * scale});
        system.addForce(&gravity);
        for (int i = 0; i < flakes; ++i) {
            auto* flake = new Flake(&picture);
            float x = ofRandom(0, 640 * scale);
            float y = ofRandom(0, 480 * scale);
            flake->setup({x, y, 0}, {0, 0, 0}, ofRandom(10, 20), -1);
            flake->mass = 20;
            system.addParticle(flake);
        }
    }
};

// Median milliseconds of one update over `repetitions` fresh scenes.
double medianUpdateMillis(int flakes, bool broadPhase, float scale, int repetitions) {
    std::vector<double> times;
    for (int r = 0; r < repetitions; ++r) {
        auto scene = std::make_unique<Scene>(flakes, broadPhase, scale);
        double start = bench::threadCpuMillis();
        scene->system.update();
        times.push_back(bench::threadCpuMillis() - start);
    }
    return bench::median(times);
}

// The plain pass grows with the square of the count: fewer repetitions for large scenes.
int allPairsRepetitions(int flakes) {
    if (flakes >= 10000) return 3;
    if (flakes >= 3000) return 7;
    return 21;
}

void printTable(const char* title, int maxFlakes, bool growSpace) {
    std::printf("\n%s\n", title);
    std::printf("%8s %12s %14s %14s %8s\n", "flakes", "space", "broad phase", "all pairs", "ratio");
    for (int flakes : {30, 300, 3000, 10000}) {
        if (flakes > maxFlakes) break;
        float scale = growSpace ? std::sqrt(flakes / 300.0f) : 1;
        double broad = medianUpdateMillis(flakes, true, scale, 21);
        double plain = medianUpdateMillis(flakes, false, scale, allPairsRepetitions(flakes));
        std::printf("%8d %5.0fx%-6.0f %14.3f %14.3f %7.1fx\n", flakes, 640 * scale, 480 * scale, broad, plain,
                    plain / broad);
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv) {
    int maxFlakes = argc > 1 ? std::atoi(argv[1]) : 10000;
    std::printf("One flake-layer update (2 sub-steps): median CPU ms; radius 10..20, mass 20.\n");
    printTable("The scene's 640x480 space:", maxFlakes, false);
    printTable("Space grown to keep the crowding of 300 flakes in 640x480:", maxFlakes, true);
    return 0;
}
