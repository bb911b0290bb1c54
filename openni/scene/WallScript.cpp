// The people of the wide room a wall of cameras sees: walking its whole length (across every
// seam, both ways, near and far) and stopping on each seam, where two cameras see them at once.
// Positions follow the wall's directions, so every wall size gets the same kind of walk.
#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "Choreography.h"
#include "VirtualRoom.h"
#include "Wall.h"

namespace scene::choreography {
namespace {

constexpr float kOffPictureMm = 700;  // beyond the wall's edge by more than half a body
constexpr float kWalkMmPerSecond = 1000;
constexpr ArmPose kUp{150, 10, 0};
constexpr ArmPose kWave{125, 45, 25};

// x of direction `yaw` (radians) at depth z.
float across(double yaw, float z) { return static_cast<float>(z * std::tan(yaw)); }

struct Wide {
    double left, right;         // the wall's edge directions
    std::vector<double> seams;  // between neighbours, left to right
};

Wide wideOf(int views) {
    const double halfFov = VirtualRoom::horizontalFov() / 2;
    Wide w{wallYaw({0, views}) - halfFov, wallYaw({views - 1, views}) + halfFov, {}};
    for (int i = 0; i + 1 < views; ++i) w.seams.push_back((wallYaw({i, views}) + wallYaw({i + 1, views})) / 2);
    return w;
}

// From one edge to the other at depth z, starting at `t`; returns when they are off.
float walkAcross(Part& part, const Wide& w, float z, float t, bool leftToRight) {
    const float from = leftToRight ? across(w.left, z) - kOffPictureMm : across(w.right, z) + kOffPictureMm;
    const float to = leftToRight ? across(w.right, z) + kOffPictureMm : across(w.left, z) - kOffPictureMm;
    const float end = t + std::fabs(to - from) / kWalkMmPerSecond;
    part.keys = {{t, from, z}, {end, to, z}};
    return end;
}

Scene makeWallScene(int views) {
    const Wide w = wideOf(views);
    Scene s{0, {}, {}, -1};
    float last = 0;
    // Walking the length: near left to right, far right to left, then nearer still.
    Part near{{1780, 0x2f5fa8, 0x2b2b33, 0xd9a989, 0x3a2a1c}, {}};
    last = std::max(last, walkAcross(near, w, 2800, 0.5f, true));
    Part far{{1650, 0xb8323a, 0x3d4f6b, 0xc68c6a, 0x1c1410}, {}};
    last = std::max(last, walkAcross(far, w, 4000, 4.0f, false));
    // Standing on each seam in turn, right to left: walks in, stops 8 s (arms up, then waving),
    // walks on to the next seam and out at the left.
    Part stander{{1850, 0x3f8f4a, 0x55504a, 0xe0b497, 0x8a6a3a}, {}};
    const float z = 3300;
    float t = 10;
    float x = across(w.right, z) + kOffPictureMm;
    stander.keys.push_back({t, x, z});
    for (auto seam = w.seams.rbegin(); seam != w.seams.rend(); ++seam) {
        const float at = across(*seam, z);
        t += std::fabs(x - at) / kWalkMmPerSecond;
        x = at;
        stander.keys.push_back({t, x, z});
        stander.keys.push_back({t + 2, x, z, kUp, kUp});
        stander.keys.push_back({t + 5, x, z, kUp, kUp});
        stander.keys.push_back({t + 6, x, z, kWave, {}});
        stander.keys.push_back({t + 8, x, z});
        t += 8;
    }
    const float out = across(w.left, z) - kOffPictureMm;
    t += std::fabs(x - out) / kWalkMmPerSecond;
    stander.keys.push_back({t, out, z});
    last = std::max(last, t);
    Part close{{1700, 0xd9c24a, 0x2a3550, 0x8d5a3b, 0x120c08}, {}};
    last = std::max(last, walkAcross(close, w, 2000, last - 6, true));
    s.cast = {near, far, stander, close};
    s.seconds = std::ceil(last + 2);
    return s;
}

}  // namespace

const Scene& wallScene(int views) {
    if (views <= 1) return scene(Script::People);
    // Never destroyed: a camera thread may still be rendering while the process exits.
    static std::mutex lock;
    static std::vector<const Scene*>* scenes = new std::vector<const Scene*>(kMaxWallViews + 1, nullptr);
    std::lock_guard<std::mutex> guard(lock);
    const Scene*& made = scenes->at(static_cast<size_t>(views));
    if (!made) made = new Scene(makeWallScene(views));
    return *made;
}

}  // namespace scene::choreography
