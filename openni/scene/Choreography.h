// The scripted loop: where each person stands and how they hold their limbs at a given time.
#pragma once

#include <optional>
#include <vector>

#include "Geometry.h"
#include "VirtualRoom.h"

namespace scene {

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
    float x = 0, z = 0;   // floor position, mm, camera space
    float heading = 0;    // radians; 0 faces the camera, +pi/2 faces right (+x)
    float stride = 0;     // 0 standing .. 1 full walking stride
    float walkPhase = 0;  // radians, advances with distance walked
    float time = 0;       // seconds into the loop, for waving
    float sit = 0;        // 0 standing .. 1 seated (on something 400 mm high)
    ArmPose left, right;
};

namespace choreography {

constexpr double kLoopSeconds = 72.0;

// A keyframe: at `t` seconds the person stands at (x, z) with these arms. Between keyframes
// position, arms and sitting ease from one to the next; a person walks whenever the position
// changes. Standing or sitting, everybody sways by about a centimetre. `heading` (radians, 0
// faces the camera) eases between keys as the arms do: a person turns on the spot.
struct Key {
    float t, x, z;
    ArmPose left = {6, 0, 0}, right = {6, 0, 0};
    float sit = 0;
    float heading = 0;
};

struct Part {
    Build build;
    std::vector<Key> keys;
};

// Furniture that is there from `from` to `to` seconds; a door turns on its hinge from closed
// to `openDegrees` (towards the camera) over `openingSeconds` from `opensAt`.
struct Prop {
    Box box;
    float from = 0, to = 1e9f;
    float opensAt = -1, openingSeconds = 0, openDegrees = 0;
};

struct Scene {
    double seconds;
    std::vector<Part> cast;
    std::vector<Prop> props;
    double mirrorAt = -1;  // seconds; where whoever watches the camera flips its mirror
    bool closeUp = false;  // people so near that the picture cuts them; scored while unhidden
};

const Scene& scene(Script script);
// The scripted people of a wall of `views` cameras (WallScript.cpp): walking its length across
// the seams and standing on each seam. 1 gives scene(Script::People).
const Scene& wallScene(int views);
// The pose of cast member `person` (1..) at `seconds`, or nothing while off stage.
std::optional<Pose> poseAt(const Scene& scene, int person, double seconds);
// The props as they stand at `seconds`.
void propsAt(const Scene& scene, double seconds, std::vector<Box>& out);

}  // namespace choreography
}  // namespace scene
