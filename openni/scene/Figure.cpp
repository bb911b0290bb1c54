/*
 * Places a body as capsules and ellipsoids from a build and a pose, without keeping anything
 * between calls. Torso and head come first, then for each side an arm and a leg, each chained from
 * shoulder or hip so that one joint's end is the next one's start. That makes 5 + 2 * 6 = 17
 * solids, written with no bounds check, so the caller's array must hold kSolidsPerFigure.
 */
#include "Figure.h"

#include <cmath>

namespace scene {
namespace {

constexpr float kDegrees = kPi / 180;

Rgb colour(unsigned rgb) {
    return {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb)};
}

Solid capsule(Vec3 a, Vec3 b, float radius, Rgb c) {
    Solid s;
    s.kind = Solid::Capsule;
    s.a = a;
    s.b = b;
    s.radius = radius;
    s.colour = c;
    return s;
}

Solid ellipsoid(Vec3 centre, Vec3 radii, float yaw, Rgb c) {
    Solid s;
    s.kind = Solid::Ellipsoid;
    s.a = centre;
    s.radii = radii;
    s.yaw = yaw;
    s.colour = c;
    return s;
}

}  // namespace

// Proportions are for a 1750 mm adult and scale with the build's height.
void buildFigure(const Build& build, const Pose& pose, Solid* out) {
    const float k = build.height / 1750;
    const Vec3 up{0, 1, 0};
    const Vec3 forward{std::sin(pose.heading), 0, -std::cos(pose.heading)};
    // At heading 0 this is +x, so side 1, which takes pose.right, lies towards +x when the figure
    // faces the camera.
    const Vec3 lateral{std::cos(pose.heading), 0, std::sin(pose.heading)};
    const Vec3 feet{pose.x, -kCameraHeightMm, pose.z};
    // Sitting lowers everything from the hips up onto a 400 mm seat; the thighs turn forward.
    const float drop = 400 * pose.sit;
    auto at = [&](float height, float side, float ahead = 0) {
        // The hips (900) and all above them sink together; knees and ankles follow from the hip
        // instead. The drop is scaled by k too.
        if (height >= 880) height -= drop;
        return feet + up * (height * k) + lateral * (side * k) + forward * (ahead * k);
    };
    const Rgb shirt = colour(build.shirt), trousers = colour(build.trousers);
    const Rgb skin = colour(build.skin), hair = colour(build.hair), shoes = colour(0x1a1a1a);
    const float yaw = -pose.heading;

    Solid* s = out;
    *s++ = ellipsoid(at(950, 0), Vec3{170, 130, 110} * k, yaw, trousers);  // pelvis
    *s++ = ellipsoid(at(1220, 0), Vec3{190, 270, 120} * k, yaw, shirt);    // chest
    *s++ = capsule(at(1460, 0), at(1560, 0), 50 * k, skin);                // neck
    *s++ = ellipsoid(at(1640, 0), Vec3{85, 110, 95} * k, yaw, skin);       // head
    *s++ = ellipsoid(at(1680, 0, -15), Vec3{90, 80, 95} * k, yaw, hair);   // hair

    const float swing = std::sin(pose.walkPhase) * 25 * kDegrees * pose.stride;
    for (int side : {-1, 1}) {
        // Arms in the frontal plane, swinging against the legs while walking.
        const ArmPose& arm = side < 0 ? pose.left : pose.right;
        const float armSwing = -swing * side * 0.8f;
        const float a1 = arm.raise * kDegrees;
        // The forearm's angle is also measured from hanging, so it includes the upper arm's: raise
        // 125, elbow 45 and wave 25 swing it between 145 and 195 degrees.
        const float a2 = (arm.raise + arm.elbow + arm.wave * std::sin(pose.time * 2 * kPi * 2)) * kDegrees;
        auto armDir = [&](float angle) {
            // A unit vector for any angle and swing, so arm lengths hold; the swing fades to
            // nothing as the arm nears horizontal.
            return lateral * (side * std::sin(angle)) + up * (-std::cos(angle) * std::cos(armSwing)) +
                   forward * (std::sin(armSwing) * std::cos(angle));
        };
        const Vec3 shoulder = at(1430, side * 195);
        const Vec3 elbow = shoulder + armDir(a1) * (300 * k);
        const Vec3 hand = elbow + armDir(a2) * (260 * k);
        *s++ = capsule(shoulder, elbow, 48 * k, shirt);
        *s++ = capsule(elbow, hand, 40 * k, shirt);
        *s++ = ellipsoid(hand + armDir(a2) * (40 * k), Vec3{45, 45, 45} * k, 0, skin);

        // Legs in the sagittal plane; the knee bends as the leg swings back.
        const float legSwing = swing * side + pose.sit * 90 * kDegrees;
        // The half-turn for side -1 matches the sign flip in swing * side. Fully seated, 90
        // degrees wins over the walking bend and the shin hangs straight down.
        const float knee =
            std::max((0.5f + 0.5f * std::sin(pose.walkPhase + (side < 0 ? kPi : 0))) * 40 * kDegrees * pose.stride,
                     pose.sit * 90 * kDegrees);
        const Vec3 hip = at(900, side * 95);
        const Vec3 thighDir = forward * std::sin(legSwing) + up * -std::cos(legSwing);
        const Vec3 kneeAt = hip + thighDir * (430 * k);
        const Vec3 shinDir = forward * std::sin(legSwing - knee) + up * -std::cos(legSwing - knee);
        Vec3 ankle = kneeAt + shinDir * (390 * k);
        // Halfway into sitting, the ankle would be at 700 - 304 - 390 = 6; raised to 60, the
        // shoe's lowest point just touches the floor.
        if (ankle.y < -kCameraHeightMm + 60 * k) ankle.y = -kCameraHeightMm + 60 * k;
        *s++ = capsule(hip, kneeAt, 72 * k, trousers);
        *s++ = capsule(kneeAt, ankle, 52 * k, trousers);
        *s++ = capsule(ankle, ankle + forward * (150 * k) + up * (-20 * k), 40 * k, shoes);
    }
}

}  // namespace scene
