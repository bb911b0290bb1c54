#include "Choreography.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vroom::choreography {
namespace {

constexpr ArmPose kDown{6, 0, 0};
constexpr ArmPose kUp{150, 10, 0};     // raised high, clear of head and body
constexpr ArmPose kOut{90, 0, 0};
constexpr ArmPose kWave{125, 45, 25};
constexpr ArmPose kHalf{45, 30, 0};

// A keyframe: at `t` seconds the person stands at (x, z) with these arms. Between keyframes
// position and arms ease from one to the next; a person walks whenever the position changes.
struct Key {
    float t, x, z;
    ArmPose left = kDown, right = kDown;
};

struct Part {
    Build build;
    std::vector<Key> keys;
};

// Positions are chosen against the picture's width at each distance (half-width is about
// 0.557 z): |x| of 2700 or more is off picture, x near the half-width leaves half the body out.
// Never destroyed: a camera thread may still be rendering while the process exits.
const std::vector<Part>& cast() {
    static const std::vector<Part>* parts = new std::vector<Part>{
        {{1780, 0x2f5fa8, 0x2b2b33, 0xd9a989, 0x3a2a1c},
         {{0.5f, -2700, 3000}, {4.0f, -700, 3000}, {5.0f, -700, 3000},
          {6.5f, -700, 3000, kUp, kUp}, {8.0f, -700, 3000, kUp, kUp},
          {9.0f, -700, 3000, kDown, kWave}, {11.5f, -700, 3000, kDown, kWave},
          {12.5f, -700, 3000}, {15.0f, -500, 1900}, {16.5f, -500, 1900, kOut, kOut},
          {17.5f, -500, 1900}, {20.0f, -500, 3200}, {21.0f, -500, 3200}, {25.5f, 2900, 3200}}},
        {{1650, 0xb8323a, 0x3d4f6b, 0xc68c6a, 0x1c1410},
         {{7.0f, 2800, 3700}, {10.5f, 700, 3700}, {11.5f, 700, 3700},
          {13.0f, 700, 3700, kOut, kOut}, {15.0f, 700, 3700, kOut, kOut}, {16.0f, 700, 3700},
          {18.0f, 700, 3700}, {21.5f, -1000, 3700}, {23.0f, -1000, 3700, kHalf, kDown},
          {24.0f, -1000, 3700}, {25.0f, -2000, 3700}, {27.5f, -2000, 3700}, {29.5f, -2900, 3700}}},
        {{1850, 0x3f8f4a, 0x55504a, 0xe0b497, 0x8a6a3a},
         {{27.0f, -2400, 2600}, {30.0f, -1000, 2600}, {31.0f, -1000, 2600},
          {32.0f, -1000, 2600, kWave, kDown}, {35.0f, -1000, 2600, kWave, kDown},
          {36.0f, -1000, 2600}, {39.0f, 900, 2600}, {40.0f, 900, 2600},
          {41.0f, 900, 2600, kUp, kUp}, {44.0f, 900, 2600, kUp, kUp}, {45.0f, 900, 2600},
          {48.0f, 900, 1800}, {50.0f, 900, 1800}, {52.0f, 900, 2600}, {53.0f, 900, 2600},
          {57.0f, 2700, 2600}}},
        {{1700, 0xd9c24a, 0x2a3550, 0x8d5a3b, 0x120c08},
         {{29.0f, 2900, 3400}, {32.0f, 1200, 3400}, {33.0f, 1200, 3400}, {36.0f, -700, 3400},
          {37.0f, -700, 3400}, {38.0f, -700, 3400, kUp, kUp}, {42.0f, -700, 3400, kUp, kUp},
          {43.0f, -700, 3400}, {46.0f, -1950, 3400}, {49.0f, -1950, 3400}, {51.5f, -2900, 3400}}},
        {{1450, 0x8a4fb0, 0x6b5a45, 0xf0c8a8, 0xb08040},
         {{33.0f, -2700, 4000}, {37.0f, -100, 4000}, {38.0f, -100, 4000},
          {39.0f, -100, 4000, kOut, kOut}, {42.0f, -100, 4000, kOut, kOut},
          {43.0f, -100, 4000, kDown, kWave}, {46.0f, -100, 4000, kDown, kWave},
          {47.0f, -100, 4000}, {50.0f, -100, 2800}, {52.0f, -100, 2800}, {54.0f, -100, 4000},
          {55.0f, -100, 4000}, {60.0f, 2900, 4000}}},
        {{1750, 0xe07b2a, 0x303030, 0xcf9f7f, 0x4a3020},
         {{34.0f, 2900, 3000}, {38.0f, 1700, 3000}, {39.0f, 1700, 3000, kWave, kDown},
          {41.0f, 1700, 3000, kWave, kDown}, {42.0f, 1700, 3000}, {45.0f, 750, 4200}, {48.0f, 750, 4200},
          {49.0f, 750, 4200, kUp, kUp}, {51.0f, 750, 4200}, {55.0f, 2900, 4200}}},
    };
    return *parts;
}

float ease(float u) { return u * u * (3 - 2 * u); }

ArmPose mix(const ArmPose& a, const ArmPose& b, float s) {
    return {a.raise + (b.raise - a.raise) * s, a.elbow + (b.elbow - a.elbow) * s,
            a.wave + (b.wave - a.wave) * s};
}

constexpr float kStrideMm = 1400;  // one full walking cycle (two steps)

}  // namespace

int castSize() { return static_cast<int>(cast().size()); }

const Build& build(int person) { return cast().at(person - 1).build; }

std::optional<Pose> poseAt(int person, double seconds) {
    const std::vector<Key>& keys = cast().at(person - 1).keys;
    const float t = static_cast<float>(seconds);
    if (t < keys.front().t || t > keys.back().t) return std::nullopt;

    float walked = 0;  // distance walked before the current segment, for the leg cycle
    for (size_t i = 0; i + 1 < keys.size(); ++i) {
        const Key& a = keys[i];
        const Key& b = keys[i + 1];
        const float dx = b.x - a.x, dz = b.z - a.z;
        const float length = std::sqrt(dx * dx + dz * dz);
        if (t > b.t) {
            walked += length;
            continue;
        }
        const float u = (t - a.t) / (b.t - a.t);
        const float s = ease(u);
        Pose pose;
        pose.x = a.x + dx * s;
        pose.z = a.z + dz * s;
        pose.time = t;
        pose.left = mix(a.left, b.left, s);
        pose.right = mix(a.right, b.right, s);
        if (length > 1) {
            // Speed follows the easing curve (6u(1-u), peak 1.5); stride follows the speed.
            pose.stride = std::min(1.0f, 6 * u * (1 - u) / 1.5f * 1.6f);
            pose.walkPhase = 2 * 3.14159265f * (walked + length * s) / kStrideMm;
            // Sideways walks turn the body; walks toward or away from the camera keep facing it.
            if (std::fabs(dx) > std::fabs(dz)) pose.heading = (dx > 0 ? 1.5708f : -1.5708f) * pose.stride;
        }
        return pose;
    }
    return std::nullopt;
}

}  // namespace vroom::choreography
