// The scripted loop: where each person stands and how they hold their limbs at a given time.
#pragma once

#include <optional>

namespace vroom {

// One arm in the body's frontal plane, degrees: `raise` 0 = hanging, 90 = straight out
// sideways, 150 = up; `elbow` bends the forearm further up; `wave` is the amplitude of a
// 2 Hz swing of the forearm.
struct ArmPose {
    float raise = 6, elbow = 0, wave = 0;
};

// A person's build, millimetres, and clothing.
struct Build {
    float height;
    unsigned shirt, trousers, skin, hair;  // 0xRRGGBB
};

struct Pose {
    float x = 0, z = 0;      // floor position, mm, camera space
    float heading = 0;       // radians; 0 faces the camera, +pi/2 faces right (+x)
    float stride = 0;        // 0 standing .. 1 full walking stride
    float walkPhase = 0;     // radians, advances with distance walked
    float time = 0;          // seconds into the loop, for waving
    ArmPose left, right;
};

namespace choreography {

constexpr double kLoopSeconds = 72.0;

int castSize();                        // number of scripted people
const Build& build(int person);        // person 1..castSize()
// The pose at `seconds` into the loop, or nothing while the person is off stage.
std::optional<Pose> poseAt(int person, double seconds);

}  // namespace choreography
}  // namespace vroom
