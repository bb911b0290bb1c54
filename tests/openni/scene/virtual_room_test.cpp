// The virtual room as the tracker and its quality tools rely on it: a repeatable script, ground
// truth that agrees with the depth, and depth with the faults of a real structured-light sensor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "VirtualRoom.h"

namespace {

using scene::kHeight;
using scene::kWidth;
constexpr int kPixels = kWidth * kHeight;

struct Frame {
    std::vector<uint16_t> depth = std::vector<uint16_t>(kPixels);
    std::vector<uint8_t> rgb = std::vector<uint8_t>(kPixels * 3);
    std::vector<uint8_t> truth = std::vector<uint8_t>(kPixels);
};

Frame render(const scene::VirtualRoom& room, int index) {
    Frame f;
    room.render(index, f.depth.data(), f.rgb.data(), f.truth.data());
    return f;
}

// Frames spread over the loop, for checks that must hold everywhere.
std::vector<int> sampleFrames(const scene::VirtualRoom& room) {
    std::vector<int> frames;
    for (int i = 0; i < room.loopFrames(); i += 97) frames.push_back(i);
    return frames;
}

TEST(VirtualRoom, RendersTheSameFrameTheSameWay) {
    const scene::VirtualRoom room, sameSeed(1), otherSeed(2);
    const Frame a = render(room, 700), b = render(sameSeed, 700), c = render(otherSeed, 700);
    EXPECT_EQ(a.depth, b.depth);
    EXPECT_EQ(a.rgb, b.rgb);
    EXPECT_EQ(a.truth, b.truth);
    EXPECT_NE(a.depth, c.depth);  // the seed picks the sensor noise
    // Each output alone is the same as when all are asked for.
    std::vector<uint16_t> depthOnly(kPixels);
    room.render(700, depthOnly.data(), nullptr, nullptr);
    EXPECT_EQ(depthOnly, a.depth);
    std::vector<uint8_t> truthOnly(kPixels);
    room.render(700, nullptr, nullptr, truthOnly.data());
    EXPECT_EQ(truthOnly, a.truth);
}

TEST(VirtualRoom, ScriptWrapsAtTheLoopButNoiseDoesNot) {
    const scene::VirtualRoom room;
    ASSERT_GE(room.loopFrames(), 60 * scene::kFps);
    const Frame a = render(room, 1000), b = render(room, 1000 + room.loopFrames()), c = render(room, 1000 - room.loopFrames());
    EXPECT_EQ(a.rgb, b.rgb);
    EXPECT_EQ(a.rgb, c.rgb);
    EXPECT_NE(a.depth, b.depth);
    // Consecutive frames differ in noise even where nothing moves.
    const Frame next = render(room, 1001);
    int changed = 0;
    for (int i = 0; i < kPixels; ++i) changed += a.depth[i] != next.depth[i];
    EXPECT_GT(changed, kPixels / 20);
}

TEST(VirtualRoom, ScriptGoesFromEmptyRoomToFourPeopleAndBack) {
    const scene::VirtualRoom room;
    int most = 0, emptyFrames = 0, partlyVisible = 0;
    std::set<int> seenWhole;
    for (int frame = 0; frame < room.loopFrames(); frame += 5) {
        int present = 0;
        for (const auto& view : room.people(frame)) {
            present += view.present;
            if (view.whollyVisible) seenWhole.insert(view.person);
            partlyVisible += view.present && !view.whollyVisible;
            EXPECT_TRUE(view.present || !view.whollyVisible);
        }
        most = std::max(most, present);
        emptyFrames += present == 0;
    }
    EXPECT_EQ(most, scene::kMaxPeople);
    EXPECT_GT(emptyFrames, 5 * scene::kFps / 5);  // several seconds of empty room
    EXPECT_GT(partlyVisible, 0);                  // half outside, or behind someone
    EXPECT_EQ(seenWhole.size(), room.people(0).size());
    const auto atStart = room.people(0);
    EXPECT_TRUE(std::none_of(atStart.begin(), atStart.end(), [](const auto& v) { return v.present; }));
}

TEST(VirtualRoom, EmptyRoomHasNobody) {
    const scene::VirtualRoom room(1, scene::Script::EmptyRoom);
    EXPECT_TRUE(room.people(1200).empty());
    const Frame f = render(room, 1200);  // a frame full of people in the scripted room
    EXPECT_TRUE(std::all_of(f.truth.begin(), f.truth.end(), [](uint8_t t) { return t == 0; }));
}

// Ground truth marks the person who is the visible surface: nearer than the empty room there,
// inside the picture only when wholly visible, and present exactly when the person is.
TEST(VirtualRoom, GroundTruthAgreesWithDepth) {
    const scene::VirtualRoom room, empty(1, scene::Script::EmptyRoom);
    for (int frame : sampleFrames(room)) {
        const Frame f = render(room, frame), background = render(empty, frame);
        std::vector<int> pixels(256, 0);
        int personPixels = 0, nearer = 0;
        for (int i = 0; i < kPixels; ++i) {
            const int person = f.truth[i];
            if (!person) continue;
            ++pixels[person];
            ++personPixels;
            EXPECT_NE(f.depth[i], 0);
            nearer += background.depth[i] == 0 || f.depth[i] + 150 < background.depth[i];
        }
        // Feet touch the floor, so a few pixels sit at the floor's depth.
        EXPECT_GE(nearer, personPixels * 97 / 100) << "frame " << frame;
        for (const auto& view : room.people(frame)) {
            EXPECT_EQ(pixels[view.person] > 0, view.present) << "frame " << frame << " person " << view.person;
            if (!view.whollyVisible) continue;
            for (int y = 0; y < kHeight; ++y) {
                EXPECT_NE(f.truth[y * kWidth] , view.person);
                EXPECT_NE(f.truth[y * kWidth + kWidth - 1], view.person);
            }
        }
    }
}

TEST(VirtualRoom, DepthStaysInTheSensorsRange) {
    const scene::VirtualRoom room;
    for (int frame : sampleFrames(room)) {
        const Frame f = render(room, frame);
        int none = 0;
        for (uint16_t d : f.depth) {
            none += d == 0;
            if (d) {
                ASSERT_GE(d, scene::kMinDepthMm);
                ASSERT_LE(d, scene::kMaxDepthMm);
            }
        }
        EXPECT_GT(none, 0);  // the doorway opens beyond the range
    }
}

// Disparity levels: about 6 cm apart at 2.5 m, 15 cm and more at 4-5 m, 40 cm and more at 7-8 m.
TEST(VirtualRoom, DepthStepsGrowWithDistance) {
    const scene::VirtualRoom room;
    std::set<int> values;
    for (int frame = 0; frame < 60; frame += 3) {
        const Frame f = render(room, frame);
        values.insert(f.depth.begin(), f.depth.end());
    }
    auto smallestStepBetween = [&](int from, int to) {
        int smallest = 1 << 20, previous = -1;
        for (int v : values) {
            if (v < from || v > to) continue;
            if (previous > 0) smallest = std::min(smallest, v - previous);
            previous = v;
        }
        return smallest;
    };
    EXPECT_LE(smallestStepBetween(2400, 2600), 70);
    EXPECT_GE(smallestStepBetween(6500, 8000), 380);
    EXPECT_GE(smallestStepBetween(4000, 5000), 140);
}

// The projector sits to the right of the camera: the wall just left of a person is in the
// person's shadow (no reading), the wall just right of them is lit (but for the shadow of an
// arm or someone further right). The outline comes from the colour picture, since readings at a
// person's grazing outline are often lost; a wall pixel that the empty room loses in the same
// frame (the same draw) is a surface loss, not shadow.
TEST(VirtualRoom, NearEdgesCastShadowHolesOnOneSide) {
    const scene::VirtualRoom room, empty(1, scene::Script::EmptyRoom);
    int leftEdges = 0, leftHoles = 0, rightEdges = 0, rightHoles = 0;
    for (int frame : {150, 450, 1140, 1290}) {
        const Frame f = render(room, frame), background = render(empty, frame);
        auto person = [&](int i) { return !std::equal(&f.rgb[3 * i], &f.rgb[3 * i] + 3, &background.rgb[3 * i]); };
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 4; x + 4 < kWidth; ++x) {
                const int i = y * kWidth + x;
                if (!f.truth[i]) continue;
                // Outline pixel with room well behind it: look two pixels out.
                for (const int side : {-1, 1}) {
                    const int next = i + side, out = i + 2 * side, beyond = i + 3 * side;
                    if (person(next) || person(out) || person(beyond) || background.depth[out] == 0 ||
                        background.depth[beyond] <= f.depth[i] + 500)
                        continue;
                    (side < 0 ? leftEdges : rightEdges) += 1;
                    (side < 0 ? leftHoles : rightHoles) += f.depth[out] == 0;
                }
            }
        }
    }
    ASSERT_GT(leftEdges, 500);
    ASSERT_GT(rightEdges, 500);
    EXPECT_GT(leftHoles, leftEdges * 8 / 10);
    EXPECT_LT(rightHoles, rightEdges * 2 / 10);
}

TEST(VirtualRoom, ColourPictureShowsPeopleAgainstTheRoom) {
    const scene::VirtualRoom room, empty(1, scene::Script::EmptyRoom);
    const Frame f = render(room, 450), background = render(empty, 450);
    int personPixels = 0, changed = 0, elsewhereChanged = 0;
    for (int i = 0; i < kPixels; ++i) {
        const bool differs = !std::equal(&f.rgb[3 * i], &f.rgb[3 * i] + 3, &background.rgb[3 * i]);
        if (f.truth[i]) {
            ++personPixels;
            changed += differs;
        } else if (f.depth[i] != 0) {
            elsewhereChanged += differs;
        }
    }
    ASSERT_GT(personPixels, 1000);
    EXPECT_GT(changed, personPixels * 95 / 100);
    // Beside people only the few edge pixels whose reading was lost may differ.
    EXPECT_LT(elsewhereChanged, personPixels / 20);
}

// The scenes of someone there from the first frame: the person is in the truth from frame 0 to
// the end and scored as in view throughout; standing still they never move 5 cm; close up they
// are cut by the picture's edge yet scored, and fill much of it.
TEST(VirtualRoom, PeopleThereFromTheFirstFrame) {
    struct Case {
        scene::Script script;
        bool cutByEdge;
        int leastPixels;
    };
    for (const Case c : {Case{scene::Script::StillFromStart, false, 8000}, Case{scene::Script::TurningClose, true, kPixels / 8}}) {
        const scene::VirtualRoom room(1, c.script);
        SCOPED_TRACE(scene::scriptName(c.script));
        EXPECT_GE(room.loopFrames(), 20 * scene::kFps);
        for (int frame : {0, 1, room.loopFrames() / 3, room.loopFrames() - 1}) {
            const Frame f = render(room, frame);
            const int pixels = static_cast<int>(std::count(f.truth.begin(), f.truth.end(), 1));
            EXPECT_GE(pixels, c.leastPixels) << "frame " << frame;
            const auto views = room.people(frame);
            ASSERT_EQ(views.size(), 1u);
            EXPECT_TRUE(views[0].inView) << "frame " << frame;
            EXPECT_EQ(views[0].whollyVisible, !c.cutByEdge) << "frame " << frame;
            if (c.script == scene::Script::StillFromStart) {
                EXPECT_TRUE(views[0].stillSinceStart) << "frame " << frame;
            }
        }
    }
}

// Turning on the spot shows the chest, then the side, then the back, at the same depth.
TEST(VirtualRoom, TurningPersonShowsAnotherSideAtTheSamePlace) {
    const scene::VirtualRoom room(1, scene::Script::TurningClose);
    auto outline = [&](int frame, int& width, int& nearest) {
        const Frame f = render(room, frame);
        int x0 = kWidth, x1 = -1;
        nearest = 1 << 20;
        for (int y = kHeight / 2 - 20; y < kHeight / 2 + 20; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (f.truth[y * kWidth + x]) x0 = std::min(x0, x), x1 = std::max(x1, x), nearest = std::min<int>(nearest, f.depth[y * kWidth + x]);
        width = x1 - x0;
    };
    int facing = 0, side = 0, back = 0, nearFacing = 0, nearSide = 0, nearBack = 0;
    outline(30, facing, nearFacing);     // still, facing the camera
    outline(195, side, nearSide);        // a quarter turned
    outline(300, back, nearBack);        // half turned, back to the camera
    EXPECT_LT(side, facing * 3 / 4);
    EXPECT_GT(back, facing * 3 / 4);
    for (int nearest : {nearFacing, nearSide, nearBack}) {
        EXPECT_GE(nearest, 600);
        EXPECT_LE(nearest, 950);
    }
}

// Two minutes of a furnished room with nobody in it, then someone walks through; the tall
// furniture reads (nearer than the room without it) and is never anyone.
TEST(VirtualRoom, TallThingsStayRoomUntilSomeoneComes) {
    const scene::VirtualRoom room(1, scene::Script::TallThings), bare(1, scene::Script::EmptyRoom);
    for (int frame = 0; frame < 120 * scene::kFps; frame += 211) {
        for (const auto& view : room.people(frame)) EXPECT_FALSE(view.present) << "frame " << frame;
        const Frame f = render(room, frame);
        EXPECT_TRUE(std::all_of(f.truth.begin(), f.truth.end(), [](uint8_t t) { return t == 0; })) << "frame " << frame;
    }
    const Frame f = render(room, 3000), empty = render(bare, 3000);
    int furniture = 0;
    for (int i = 0; i < kPixels; ++i) furniture += f.depth[i] && empty.depth[i] && f.depth[i] + 300 < empty.depth[i];
    EXPECT_GT(furniture, kPixels / 12);
    // Beside the coat stand, then gone by the end.
    const auto beside = room.people(128 * scene::kFps);
    ASSERT_EQ(beside.size(), 1u);
    EXPECT_TRUE(beside[0].whollyVisible && beside[0].inView);
    EXPECT_FALSE(room.people(room.loopFrames() - 1)[0].present);
}

TEST(VirtualRoom, FieldOfViewIsThatOfACommonDepthCamera) {
    EXPECT_NEAR(scene::VirtualRoom::horizontalFov() * 180 / M_PI, 58, 1.5);
    EXPECT_NEAR(scene::VirtualRoom::verticalFov() * 180 / M_PI, 45, 1.5);
    EXPECT_NEAR(scene::VirtualRoom::focalLengthPixels(), kWidth / 2 / std::tan(scene::VirtualRoom::horizontalFov() / 2), 1e-9);
}

}  // namespace
