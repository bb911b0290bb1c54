#include "Choreography.h"

#include "Furnishings.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace scene::choreography {
namespace {

constexpr ArmPose kDown{6, 0, 0};
constexpr ArmPose kUp{150, 10, 0};  // raised high, clear of head and body
constexpr ArmPose kOut{90, 0, 0};
constexpr ArmPose kWave{125, 45, 25};
constexpr ArmPose kHalf{45, 30, 0};

// Positions are chosen against the picture's width at each distance (half-width is about
// 0.557 z): |x| of 2700 or more is off picture, x near the half-width leaves half the body out.
// Never destroyed: a camera thread may still be rendering while the process exits.
const std::vector<Part>& loopCast() {
    static const std::vector<Part>* parts = new std::vector<Part>{
        {{1780, 0x2f5fa8, 0x2b2b33, 0xd9a989, 0x3a2a1c},
         {{0.5f, -2700, 3000},
          {4.0f, -700, 3000},
          {5.0f, -700, 3000},
          {6.5f, -700, 3000, kUp, kUp},
          {8.0f, -700, 3000, kUp, kUp},
          {9.0f, -700, 3000, kDown, kWave},
          {11.5f, -700, 3000, kDown, kWave},
          {12.5f, -700, 3000},
          {15.0f, -500, 1900},
          {16.5f, -500, 1900, kOut, kOut},
          {17.5f, -500, 1900},
          {20.0f, -500, 3200},
          {21.0f, -500, 3200},
          {25.5f, 2900, 3200}}},
        {{1650, 0xb8323a, 0x3d4f6b, 0xc68c6a, 0x1c1410},
         {{7.0f, 2800, 3700},
          {10.5f, 700, 3700},
          {11.5f, 700, 3700},
          {13.0f, 700, 3700, kOut, kOut},
          {15.0f, 700, 3700, kOut, kOut},
          {16.0f, 700, 3700},
          {18.0f, 700, 3700},
          {21.5f, -1000, 3700},
          {23.0f, -1000, 3700, kHalf, kDown},
          {24.0f, -1000, 3700},
          {25.0f, -2000, 3700},
          {27.5f, -2000, 3700},
          {29.5f, -2900, 3700}}},
        {{1850, 0x3f8f4a, 0x55504a, 0xe0b497, 0x8a6a3a},
         {{27.0f, -2400, 2600},
          {30.0f, -1000, 2600},
          {31.0f, -1000, 2600},
          {32.0f, -1000, 2600, kWave, kDown},
          {35.0f, -1000, 2600, kWave, kDown},
          {36.0f, -1000, 2600},
          {39.0f, 900, 2600},
          {40.0f, 900, 2600},
          {41.0f, 900, 2600, kUp, kUp},
          {44.0f, 900, 2600, kUp, kUp},
          {45.0f, 900, 2600},
          {48.0f, 900, 1800},
          {50.0f, 900, 1800},
          {52.0f, 900, 2600},
          {53.0f, 900, 2600},
          {57.0f, 2700, 2600}}},
        {{1700, 0xd9c24a, 0x2a3550, 0x8d5a3b, 0x120c08},
         {{29.0f, 2900, 3400},
          {32.0f, 1200, 3400},
          {33.0f, 1200, 3400},
          {36.0f, -700, 3400},
          {37.0f, -700, 3400},
          {38.0f, -700, 3400, kUp, kUp},
          {42.0f, -700, 3400, kUp, kUp},
          {43.0f, -700, 3400},
          {46.0f, -1950, 3400},
          {49.0f, -1950, 3400},
          {51.5f, -2900, 3400}}},
        {{1450, 0x8a4fb0, 0x6b5a45, 0xf0c8a8, 0xb08040},
         {{33.0f, -2700, 4000},
          {37.0f, -100, 4000},
          {38.0f, -100, 4000},
          {39.0f, -100, 4000, kOut, kOut},
          {42.0f, -100, 4000, kOut, kOut},
          {43.0f, -100, 4000, kDown, kWave},
          {46.0f, -100, 4000, kDown, kWave},
          {47.0f, -100, 4000},
          {50.0f, -100, 2800},
          {52.0f, -100, 2800},
          {54.0f, -100, 4000},
          {55.0f, -100, 4000},
          {60.0f, 2900, 4000}}},
        {{1750, 0xe07b2a, 0x303030, 0xcf9f7f, 0x4a3020},
         {{34.0f, 2900, 3000},
          {38.0f, 1700, 3000},
          {39.0f, 1700, 3000, kWave, kDown},
          {41.0f, 1700, 3000, kWave, kDown},
          {42.0f, 1700, 3000},
          {45.0f, 750, 4200},
          {48.0f, 750, 4200},
          {49.0f, 750, 4200, kUp, kUp},
          {51.0f, 750, 4200},
          {55.0f, 2900, 4200}}},
    };
    return *parts;
}

Rgb hex(unsigned rgb) {
    return {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb)};
}

// A chair facing the camera, its seat 400 mm high, centred on (x, z).
void addChair(std::vector<Prop>& props, float x, float z, unsigned colour, float from) {
    const float floor = -1000, seat = floor + 400, half = 230;
    auto add = [&](Vec3 lo, Vec3 hi) {
        Prop p;
        p.box = makeBox(lo, hi, hex(colour));
        p.from = from;
        props.push_back(p);
    };
    add({x - half, seat - 40, z - half}, {x + half, seat, z + half});        // seat
    add({x - half, seat, z + half - 40}, {x + half, seat + 430, z + half});  // back
    for (float dx : {-half, half - 40})
        for (float dz : {-half, half - 40}) add({x + dx, floor, z + dz}, {x + dx + 40, seat - 40, z + dz + 40});
}

// Scenes of what an installation sees all day, a few minutes at most each.
Scene makeScene(Script script) {
    constexpr ArmPose kRest{15, 0, 0};  // seated, hands clear of the seat
    Scene s{60.0, {}, {}, -1};
    switch (script) {
    case Script::People:
        s.seconds = kLoopSeconds;
        s.cast = loopCast();
        break;
    case Script::EmptyRoom: s.seconds = kLoopSeconds; break;
    case Script::StandingStill:
        // Two people stop to watch for three minutes: light clothes at 3 m, dark at 4 m.
        s.seconds = 192;
        s.cast = {{{1760, 0xc8ccd4, 0x4a5a7a, 0xd9a989, 0x3a2a1c},
                   {{0.5f, -2700, 3000}, {4.5f, -300, 3000}, {184.5f, -300, 3000}, {188.5f, -2700, 3000}}},
                  {{1680, 0x1e2024, 0x18181c, 0x8d5a3b, 0x120c08},
                   {{2.0f, 2900, 4000}, {6.0f, 1200, 4000}, {184.0f, 1200, 4000}, {188.5f, 2900, 4000}}}};
        break;
    case Script::SittingDown:
        // A chair stands in the room; someone sits on it for a minute, then leaves.
        s.seconds = 76;
        addChair(s.props, -200, 3200, 0x9a6a40, 0);
        s.cast = {{{1700, 0x7a9a5a, 0x2b2b33, 0xc68c6a, 0x1c1410},
                   {{0.5f, 2800, 2600},
                    {4.5f, -200, 2600},
                    {5.5f, -200, 3240},
                    {7.0f, -200, 3240, kRest, kRest, 1},
                    {67.0f, -200, 3240, kRest, kRest, 1},
                    {68.5f, -200, 3240},
                    {69.5f, -200, 2600},
                    {73.5f, 2800, 2600}}}};
        break;
    case Script::SideBySide:
        // Two people stand shoulder to shoulder for a minute, one of them in dark clothes.
        s.seconds = 71;
        s.cast = {{{1720, 0x202428, 0x1c1c20, 0xc68c6a, 0x151010},
                   {{0.5f, -2700, 3000}, {4.5f, -340, 3000}, {64.5f, -340, 3000}, {68.5f, -2700, 3000}}},
                  {{1680, 0xd0c8b0, 0x4a4f6b, 0xe0b497, 0x8a6a3a},
                   {{1.0f, 2700, 3100}, {5.0f, 340, 3100}, {64.5f, 340, 3100}, {68.5f, 2700, 3100}}}};
        break;
    case Script::ObjectAppears: {
        // A dark chair, then a bag, appear with nobody seen bringing them; later someone
        // walks past both.
        s.seconds = 55;
        addChair(s.props, -1300, 3300, 0x2a2622, 5);
        Prop bag;
        bag.box = makeBox({800, -1000, 2500}, {1220, -700, 2760}, hex(0x5a4030));
        bag.from = 25;
        s.props.push_back(bag);
        s.cast = {{{1750, 0xe07b2a, 0x303030, 0xcf9f7f, 0x4a3020}, {{40.0f, 2900, 3800}, {47.0f, -2900, 3800}}}};
        break;
    }
    case Script::DoorOpens: {
        // The door at the back opens into the room and stays open; later someone walks by.
        s.seconds = 40;
        Prop door;
        door.box = makeBox({1200, -1000, 4960}, {2100, 1100, 5000}, hex(0xb09070));
        door.box.pivot = {1200, 0, 5000};
        door.opensAt = 5;
        door.openingSeconds = 1.5f;
        door.openDegrees = 80;
        s.props.push_back(door);
        s.cast = {{{1650, 0xb8323a, 0x3d4f6b, 0xc68c6a, 0x1c1410}, {{25.0f, -2900, 3000}, {32.0f, 2900, 3000}}}};
        break;
    }
    case Script::PresentFromStart:
        // Two people already stand in the room when the camera starts; they walk away later.
        s.seconds = 30;
        s.cast = {{{1800, 0x3f8f4a, 0x55504a, 0xe0b497, 0x8a6a3a},
                   {{0.0f, -400, 3000}, {10.0f, -400, 3000}, {14.0f, 2800, 3000}}},
                  {{1700, 0x26262c, 0x202020, 0xcf9f7f, 0x120c08},
                   {{0.0f, 1300, 3900}, {18.0f, 1300, 3900}, {22.0f, -2900, 3900}}}};
        break;
    case Script::MirrorChange:
        // The camera's mirror is flipped while two people stand in the room.
        s.seconds = 38;
        s.mirrorAt = 15;
        s.cast = {{{1780, 0x2f5fa8, 0x2b2b33, 0xd9a989, 0x3a2a1c},
                   {{1.0f, -2700, 3200}, {5.0f, -600, 3200}, {28.0f, -600, 3200}, {32.0f, -2700, 3200}}},
                  {{1650, 0xb8323a, 0x3d4f6b, 0xc68c6a, 0x1c1410},
                   {{3.0f, 2800, 4000}, {7.0f, 900, 4000}, {22.0f, 900, 4000}, {26.0f, 2800, 4000}}}};
        break;
    case Script::StillFromStart:
        // Someone stands in the room when the camera starts and does not move but for the
        // usual sway.
        s.seconds = 20;
        s.cast = {{{1740, 0x8a9ab0, 0x3a3a44, 0xd9a989, 0x3a2a1c}, {{0.0f, 200, 3000}, {21.0f, 200, 3000}}}};
        break;
    case Script::TurningClose: {
        // Someone stands 0.95 m before the camera, a wall a metre behind them, and turns on
        // the spot: still for two seconds, then two slow turns with a pause between. The
        // picture shows their chest and shoulders, cut at the top and bottom.
        s.seconds = 20;
        s.closeUp = true;
        Prop wall;
        wall.box = makeBox({-3000, -1000, 1950}, {3000, 1600, 2050}, hex(0xd8d0c0));
        s.props.push_back(wall);
        constexpr float turn = 2 * kPi;
        s.cast = {{{1550, 0xc05a48, 0x3a3f55, 0xe0b497, 0x4a3020},
                   {{0.0f, 0, 950},
                    {2.0f, 0, 950},
                    {9.0f, 0, 950, kDown, kDown, 0, turn},
                    {11.0f, 0, 950, kDown, kDown, 0, turn},
                    {19.0f, 0, 950, kDown, kDown, 0, 2 * turn},
                    {21.0f, 0, 950, kDown, kDown, 0, 2 * turn}}}};
        break;
    }
    case Script::TallThings:
        // A coat stand with coats, a floor lamp, a bookshelf, a door frame and a tall plant;
        // the room stays empty for two minutes, then someone walks in, stands beside the
        // coat stand (it is their height) and walks out the other side.
        s.seconds = 140;
        addCoatStand(s.props, -1500, 3500);
        addFloorLamp(s.props, -650, 4150);
        addTallPlant(s.props, 350, 3900);
        addDoorFrame(s.props, 1300, 3700);
        addBookshelf(s.props, 1700, 4650);
        s.cast = {{{1780, 0x2f5fa8, 0x2b2b33, 0xd9a989, 0x3a2a1c},
                   {{120.0f, -2700, 2800},
                    {123.5f, -900, 2800},
                    {125.0f, -900, 3400},
                    {131.0f, -900, 3400},
                    {133.0f, 200, 2900},
                    {136.5f, 2700, 2900}}}};
        break;
    case Script::Office:
        // A front-facing office, 1.5-3.3 m from the camera: a high-backed chair with its back
        // to the camera, another facing it, a swivel chair with a coat over it, a desk with two
        // monitors and a lamp, a drawer cabinet. Empty for a minute; then someone walks in at
        // the back, comes to 2 m between the chairs, stands and leaves.
        s.seconds = 80;
        addDrawerCabinet(s.props, -1150, 2500);
        addHighBackChair(s.props, -330, 1500, true);
        addDeskWithMonitors(s.props, 1100, 3300);
        addHighBackChair(s.props, 700, 2500, false);
        addSwivelChairWithCoat(s.props, 1000, 1900);
        s.cast = {{{1760, 0x8a9ab0, 0x3a3a44, 0xd9a989, 0x3a2a1c},
                   {{61.0f, -2900, 4000},
                    {65.0f, 150, 4000},
                    {68.0f, 150, 2000},
                    {71.0f, 150, 2000},
                    {74.0f, 150, 4000},
                    {78.0f, 2900, 4000}}}};
        break;
    case Script::FarEntry:
        // Someone walks in at 4.8 m, between the sofa and the side table by the back wall,
        // stops, comes to 1.5 m and goes back out; later a second person does the same at
        // 4.5 m.
        s.seconds = 40;
        s.cast = {{{1720, 0xc05a48, 0x3a3f55, 0xe0b497, 0x4a3020},
                   {{1.0f, 3300, 4800},
                    {4.0f, 1600, 4800},
                    {8.0f, 1600, 4800},
                    {12.0f, 300, 1500},
                    {14.0f, 300, 1500},
                    {18.0f, 1600, 4500},
                    {21.0f, 3300, 4500}}},
                  {{1650, 0x2f5fa8, 0x2b2b33, 0xd9a989, 0x3a2a1c},
                   {{22.0f, 3200, 4500},
                    {25.0f, 1550, 4500},
                    {29.0f, 1550, 4500},
                    {33.0f, 0, 2200},
                    {35.0f, 0, 2200},
                    {38.0f, -2700, 2200}}}};
        break;
    case Script::Group: {
        // Five people stand shoulder to shoulder at 3 m when the camera starts, arms hanging
        // straight (a hand's breadth between their sleeves), then walk apart, stand apart a
        // while and leave to either side.
        s.seconds = 34;
        constexpr ArmPose kStraight{0, 0, 0};
        const Build builds[] = {{1800, 0x3f8f4a, 0x55504a, 0xe0b497, 0x8a6a3a},
                                {1650, 0xb8323a, 0x3d4f6b, 0xc68c6a, 0x1c1410},
                                {1750, 0x2f5fa8, 0x2b2b33, 0xd9a989, 0x3a2a1c},
                                {1700, 0x26262c, 0x202020, 0xcf9f7f, 0x120c08},
                                {1850, 0xd9c24a, 0x2a3550, 0x8d5a3b, 0x120c08}};
        const float apartX[] = {-1450, -700, 0, 700, 1450}, apartZ[] = {3300, 3000, 3400, 3000, 3300};
        for (int k = 0; k < 5; ++k) {
            const float x = (k - 2) * 510.0f, exit = k < 2 ? -3200.0f : 3200.0f;
            Part p{builds[k],
                   {{0.0f, x, 3000, kStraight, kStraight},
                    {10.0f, x, 3000, kStraight, kStraight},
                    {14.0f, apartX[k], apartZ[k]},
                    {22.0f, apartX[k], apartZ[k]}}};
            if (k == 2) p.keys.push_back({26.0f, 0, 4600});
            p.keys.push_back({k == 2 ? 30.0f : 27.0f + 0.5f * k, exit, k == 2 ? 4600 : apartZ[k]});
            s.cast.push_back(p);
        }
        break;
    }
    case Script::Children:
        // Two adults and two children (1.15 and 1.35 m) walk in and stand side by side, each
        // child beside an adult, a hand's breadth apart, then walk out.
        s.seconds = 30;
        s.cast = {{{1780, 0x2f5fa8, 0x2b2b33, 0xd9a989, 0x3a2a1c},
                   {{0.5f, -3000, 2800}, {4.5f, -800, 2800}, {20.0f, -800, 2800}, {25.0f, -3000, 2800}}},
                  {{1150, 0xe07b2a, 0x303030, 0xcf9f7f, 0x4a3020},
                   {{1.0f, -3000, 2800}, {5.0f, -280, 2800}, {20.5f, -280, 2800}, {25.5f, -3000, 2800}}},
                  {{1650, 0xb8323a, 0x3d4f6b, 0xc68c6a, 0x1c1410},
                   {{1.0f, 3000, 2900}, {5.0f, 380, 2900}, {20.0f, 380, 2900}, {25.0f, 3000, 2900}}},
                  {{1350, 0x8a4fb0, 0x6b5a45, 0xf0c8a8, 0xb08040},
                   {{1.5f, 3000, 2900}, {5.5f, 940, 2900}, {20.5f, 940, 2900}, {25.5f, 3000, 2900}}}};
        break;
    case Script::SeatedFromStart:
        // Someone sits on a chair 3 m away when the camera starts; after 15 s they stand up
        // and walk out, the chair stays.
        s.seconds = 30;
        addChair(s.props, 300, 3000, 0x9a6a40, 0);
        s.cast = {{{1720, 0x7a9a5a, 0x2b2b33, 0xc68c6a, 0x1c1410},
                   {{0.0f, 300, 3040, kRest, kRest, 1},
                    {15.0f, 300, 3040, kRest, kRest, 1},
                    {16.5f, 300, 3040},
                    {17.5f, 300, 2600},
                    {21.5f, -2800, 2600}}}};
        break;
    case Script::WalksAway:
        // Someone stands 2.5 m away when the camera starts, still for 4 s, then walks out to
        // the right; the room stays empty for 14 s.
        s.seconds = 24;
        s.cast = {{{1760, 0xc8ccd4, 0x4a5a7a, 0xd9a989, 0x3a2a1c},
                   {{0.0f, -300, 2500}, {4.0f, -300, 2500}, {8.5f, 2600, 2500}}}};
        break;
    }
    return s;
}

float ease(float u) { return u * u * (3 - 2 * u); }

ArmPose mix(const ArmPose& a, const ArmPose& b, float s) {
    return {a.raise + (b.raise - a.raise) * s, a.elbow + (b.elbow - a.elbow) * s, a.wave + (b.wave - a.wave) * s};
}

constexpr float kStrideMm = 1400;  // one full walking cycle (two steps)
constexpr float kSwayMm = 10;      // nobody stands perfectly still

}  // namespace

const Scene& scene(Script script) {
    // Never destroyed: a camera thread may still be rendering while the process exits.
    static const std::vector<Scene>* scenes = [] {
        auto* all = new std::vector<Scene>;
        for (int k = 0; k <= static_cast<int>(Script::WalksAway); ++k)
            all->push_back(makeScene(static_cast<Script>(k)));
        return all;
    }();
    return scenes->at(static_cast<size_t>(script));
}

void propsAt(const Scene& scene, double seconds, std::vector<Box>& out) {
    out.clear();
    const float t = static_cast<float>(seconds);
    for (const Prop& p : scene.props) {
        if (t < p.from || t >= p.to) continue;
        Box box = p.box;
        if (p.opensAt >= 0 && t > p.opensAt) {
            const float u = std::min(1.0f, (t - p.opensAt) / std::max(1e-3f, p.openingSeconds));
            box.yaw = ease(u) * p.openDegrees * kPi / 180;
        }
        out.push_back(box);
    }
}

std::optional<Pose> poseAt(const Scene& scene, int person, double seconds) {
    const std::vector<Key>& keys = scene.cast.at(person - 1).keys;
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
        pose.sit = a.sit + (b.sit - a.sit) * s;
        pose.heading = a.heading + (b.heading - a.heading) * s;
        if (length > 1) {
            // Speed follows the easing curve (6u(1-u), peak 1.5); stride follows the speed.
            pose.stride = std::min(1.0f, 6 * u * (1 - u) / 1.5f * 1.6f);
            pose.walkPhase = 2 * kPi * (walked + length * s) / kStrideMm;
            // Sideways walks turn the body; walks toward or away from the camera keep facing it.
            if (std::fabs(dx) > std::fabs(dz)) pose.heading += (dx > 0 ? 1.5708f : -1.5708f) * pose.stride;
        }
        // Slow sway of the whole body, out of step between people.
        const float phase = 1.7f * static_cast<float>(person);
        pose.x += kSwayMm * std::sin(2 * kPi * t / 4.3f + phase);
        pose.z += 0.8f * kSwayMm * std::sin(2 * kPi * t / 6.1f + 2 * phase);
        return pose;
    }
    return std::nullopt;
}

}  // namespace scene::choreography
