// Distances for rows of rays at once are hit()'s distances, bit for bit, over solids of every
// shape and rays that miss, graze and hit.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "Geometry.h"

namespace {

using scene::Solid;
using scene::Vec3;

template <class Prepared>
int differences(const Prepared& solid, const std::vector<Vec3>& rays) {
    const int n = static_cast<int>(rays.size());
    std::vector<float> x(n), y(n), z(n), t(n);
    for (int k = 0; k < n; ++k) {
        x[k] = rays[k].x;
        y[k] = rays[k].y;
        z[k] = rays[k].z;
    }
    solid.distances(x.data(), y.data(), z.data(), n, t.data());
    int differ = 0;
    for (int k = 0; k < n; ++k) {
        Vec3 normal;
        const float want = solid.hit(rays[k], normal);
        differ += std::memcmp(&want, &t[k], sizeof want) != 0;
    }
    return differ;
}

TEST(PreparedSolids, DistancesAreThoseOfHit) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(-1, 1);
    // Rays through a 13-pixel-wide window around each solid's centre, a count that leaves a tail.
    auto raysAround = [&](Vec3 centre) {
        std::vector<Vec3> rays;
        const Vec3 c = scene::normalized(centre);
        for (int row = 0; row < 40; ++row) {
            for (int col = 0; col < 13 + row % 9; ++col) {
                rays.push_back(scene::normalized(c + Vec3{(col - 6) * 0.02f + unit(random) * 0.01f,
                                                          (row - 20) * 0.02f, 0}));
            }
        }
        return rays;
    };
    int hits = 0;
    for (int k = 0; k < 60; ++k) {
        const Vec3 centre{unit(random) * 1500, unit(random) * 800, 2500 + unit(random) * 1500};
        Solid capsule;
        capsule.a = centre;
        // Every fourth a sphere (both ends at one point), others limbs in any direction.
        capsule.b = k % 4 == 0 ? centre : centre + Vec3{unit(random) * 400, unit(random) * 400, unit(random) * 400};
        capsule.radius = 30 + 60 * (unit(random) + 1);
        Solid ellipsoid;
        ellipsoid.kind = Solid::Ellipsoid;
        ellipsoid.a = centre;
        ellipsoid.radii = {100 + 80 * unit(random), 150 + 100 * unit(random), 100 + 80 * unit(random)};
        ellipsoid.yaw = 3 * unit(random);
        const std::vector<Vec3> rays = raysAround(centre);
        const scene::PreparedCapsule preparedCapsule(capsule);
        const scene::PreparedEllipsoid preparedEllipsoid(ellipsoid);
        EXPECT_EQ(differences(preparedCapsule, rays), 0) << "capsule " << k;
        EXPECT_EQ(differences(preparedEllipsoid, rays), 0) << "ellipsoid " << k;
        for (const Vec3& ray : rays) {
            Vec3 normal;
            hits += preparedCapsule.hit(ray, normal) > 0;
        }
    }
    EXPECT_GT(hits, 1000);  // the rays do hit, not only miss
}

}  // namespace
