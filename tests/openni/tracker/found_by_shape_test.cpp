// People in the room when the tracker starts are found from their shape, whole, whether or not
// they move; furniture of a person's height stays room.

#include "BoxRoom.h"
#include "RoomShapes.h"
#include "UserTracker.h"

#include <gtest/gtest.h>

#include <functional>

using tracker::UserEvent;
using tracker::UserTracker;

namespace {

constexpr int kWidth = 640, kHeight = 480;

// A room with a floor seen by a camera 1 m above it, a tracker started on it, and every
// event with the frame it came in.
class StartedInAFullRoom {
public:
    StartedInAFullRoom() : shapes(room, 1000.0f) { room.cameraHeightMm = 1000.0f; }

    // Runs `frames` frames of the scene that `at` gives for each frame number.
    void run(int frames, const std::function<std::vector<Box>(int)>& at) {
        for (int end = frame + frames; frame < end; ++frame) {
            boxes = at(frame);
            tracker.process(room.render(boxes), kWidth, kHeight);
            for (const UserEvent& e : tracker.events()) {
                if (e.kind == UserEvent::NewUser && firstNew < 0) firstNew = frame;
                news += e.kind == UserEvent::NewUser;
                losses += e.kind == UserEvent::LostUser;
            }
        }
    }

    // Share of the shape's pixels (as last drawn) labelled `id`, or any user for 0.
    double labelled(const std::vector<Box>& shape, uint16_t id = 0) const {
        int inside = 0, taken = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                bool in = false;
                for (const Box& b : shape) in |= x >= b.left && x < b.right && y >= b.top && y < b.bottom;
                if (!in) continue;
                ++inside;
                const uint16_t label = tracker.labels()[y * kWidth + x];
                taken += id ? label == id : label != 0;
            }
        return inside ? static_cast<double>(taken) / inside : 0.0;
    }

    BoxRoom room{kWidth, kHeight, 3800};
    RoomShapes shapes;
    UserTracker tracker;
    std::vector<Box> boxes;
    int frame = 0, firstNew = -1, news = 0, losses = 0;
};

// Sideways sway of a standing person, mm: a centimetre either way over four seconds.
float sway(int frame) { return 10.0f * std::sin(frame * 0.05f); }

}  // namespace

TEST(FoundByShape, PersonWhoNeverMovesIsFoundWholeAtOnce) {
    // Standing, seen whole; nearer, the head cut by the top of the picture; so close that the
    // picture holds only the torso and thighs.
    struct Case {
        const char* what;
        uint16_t depth;
    };
    for (const Case& c : {Case{"standing at 2.5 m", 2500}, Case{"head cut at 1.7 m", 1700}, Case{"torso at 1.2 m", 1200},
                          Case{"torso at 0.9 m", 900}}) {
        SCOPED_TRACE(c.what);
        StartedInAFullRoom scene;
        scene.run(300, [&](int f) { return scene.shapes.person(sway(f), c.depth); });
        EXPECT_GE(scene.firstNew, 0);
        EXPECT_LE(scene.firstNew, 10);
        EXPECT_EQ(scene.news, 1);
        EXPECT_EQ(scene.losses, 0);
        EXPECT_GE(scene.labelled(scene.shapes.person(sway(scene.frame - 1), c.depth)), 0.95);
    }
}

TEST(FoundByShape, PersonTurningOnTheSpotHasNoHole) {
    // Before a wall at 1.9 m, turning a quarter round and back every four seconds (and swaying,
    // as people do): what never moves (the middle of the chest) is theirs too, in every frame.
    StartedInAFullRoom scene;
    scene.room = BoxRoom(kWidth, kHeight, 1900);
    scene.room.cameraHeightMm = 1000.0f;
    auto turning = [&](int f) { return scene.shapes.person(sway(f), 1000, 0.8f * std::sin(f * 0.026f)); };
    double worst = 1.0;
    scene.run(11, turning);
    for (int i = 0; i < 300; ++i) {
        scene.run(1, turning);
        worst = std::min(worst, scene.labelled(scene.boxes));
    }
    EXPECT_LE(scene.firstNew, 10);
    EXPECT_EQ(scene.news, 1);
    EXPECT_GE(worst, 0.9);
}

TEST(FoundByShape, TallFurnitureStaysRoom) {
    // A coat stand with coats, a floor lamp and a bookshelf, from the start, for a minute: no user.
    StartedInAFullRoom scene;
    const std::vector<Box> furniture = together({scene.shapes.coatStand(-1100, 2800), scene.shapes.floorLamp(0, 3000),
                                                 scene.shapes.bookshelf(1300, 3400)});
    scene.run(1800, [&](int) { return furniture; });
    EXPECT_EQ(scene.news, 0);
    EXPECT_EQ(scene.tracker.userCount(), 0);
}

TEST(FoundByShape, PersonBesideACoatStandOfTheirHeightIsOneUserAndTheStandNone) {
    StartedInAFullRoom scene;
    const std::vector<Box> stand = scene.shapes.coatStand(-550, 2600);
    auto person = [&](int f) { return scene.shapes.person(sway(f), 2600); };
    scene.run(300, [&](int f) { return together({stand, person(f)}); });
    EXPECT_LE(scene.firstNew, 10);
    EXPECT_EQ(scene.news, 1);
    ASSERT_EQ(scene.tracker.userCount(), 1);
    EXPECT_GE(scene.labelled(person(scene.frame - 1)), 0.95);
    EXPECT_EQ(scene.labelled(stand), 0.0);
}

TEST(FoundByShape, HighBackedChairIsNeverAUser) {
    // An office chair whose back and headrest read as a head on shoulders, 1.5 m from the camera,
    // with its back to the camera or facing it, from the start for half a minute: no user.
    for (const bool backToCamera : {true, false}) {
        SCOPED_TRACE(backToCamera ? "back to the camera" : "facing the camera");
        StartedInAFullRoom scene;
        const std::vector<Box> chair = scene.shapes.highBackChair(-250, 1500, backToCamera);
        scene.run(900, [&](int) { return chair; });
        EXPECT_EQ(scene.news, 0);
        EXPECT_EQ(scene.tracker.userCount(), 0);
    }
}

TEST(FoundByShape, PersonFarAwayIsFoundWithinTenFrames) {
    // 4.5 m away, before a wall at 5.5 m, about 60 pixels wide: there from the start and still,
    // or walking in from the side; a user covering them within ten frames (of the start, or of
    // being wholly in the picture).
    StartedInAFullRoom still;
    still.room = BoxRoom(kWidth, kHeight, 5500);
    still.room.cameraHeightMm = 1000.0f;
    still.run(60, [&](int f) { return still.shapes.person(sway(f), 4500); });
    EXPECT_GE(still.firstNew, 0);
    EXPECT_LE(still.firstNew, 10);
    EXPECT_EQ(still.news, 1);
    EXPECT_GE(still.labelled(still.shapes.person(sway(still.frame - 1), 4500)), 0.9);

    StartedInAFullRoom walking;
    walking.room = BoxRoom(kWidth, kHeight, 5500);
    walking.room.cameraHeightMm = 1000.0f;
    constexpr int kWholeAt = 60;  // frame from which the whole body is in the picture
    auto at = [&](int f) { return walking.shapes.person(-2800.0f + 40.0f * (f - 20), 4500); };
    walking.run(kWholeAt + 30, at);
    ASSERT_LE(walking.shapes.person(-2800.0f + 40.0f * (kWholeAt - 20), 4500)[2].left, kWidth);
    EXPECT_GE(walking.firstNew, 0);
    EXPECT_LE(walking.firstNew, kWholeAt + 10);
    EXPECT_EQ(walking.news, 1);
    EXPECT_GE(walking.labelled(at(walking.frame - 1)), 0.9);
}

TEST(FoundByShape, PeopleShoulderToShoulderAreTwoUsers) {
    // Two people whose shoulders touch, 2.5 m away, there from the start: two users, each whole
    // and on one of them only.
    StartedInAFullRoom scene;
    auto left = [&](int f) { return scene.shapes.person(-245.0f + sway(f), 2500); };
    auto right = [&](int f) { return scene.shapes.person(245.0f - sway(f), 2500); };
    scene.run(150, [&](int f) { return together({left(f), right(f)}); });
    EXPECT_LE(scene.firstNew, 10);
    EXPECT_EQ(scene.news, 2);
    ASSERT_EQ(scene.tracker.userCount(), 2);
    const std::vector<uint16_t> ids = scene.tracker.users();
    const std::vector<Box> a = left(scene.frame - 1), b = right(scene.frame - 1);
    const bool aIsFirst = scene.labelled(a, ids[0]) > scene.labelled(a, ids[1]);
    EXPECT_GE(scene.labelled(a, ids[aIsFirst ? 0 : 1]), 0.9);
    EXPECT_GE(scene.labelled(b, ids[aIsFirst ? 1 : 0]), 0.9);
}

TEST(FoundByShape, WhereSomeoneSatIsRoomOnceTheyLeave) {
    // Sitting on a chair 2.5 m away from the start, their back hiding most of the chair's; after
    // five seconds they stand up and walk out to the side. The chair, hidden and seen, is never
    // a user: once they are clear of it, within ten frames nothing is labelled on it.
    StartedInAFullRoom scene;
    const std::vector<Box> chair = scene.shapes.chair(0, 2500);
    constexpr int kStandsUp = 150, kClear = kStandsUp + 50;  // frame they are a body's width aside
    auto at = [&](int f) {
        if (f < kStandsUp) return together({chair, scene.shapes.seatedPerson(sway(f), 2500)});
        // Up and a step forward, then away to the side.
        const int t = f - kStandsUp;
        if (t < 30) return together({chair, scene.shapes.person(0.0f, static_cast<uint16_t>(2200 - 15 * t))});
        return together({chair, scene.shapes.person(40.0f * (t - 30), 1750)});
    };
    scene.run(kStandsUp, at);
    EXPECT_LE(scene.firstNew, 10);
    EXPECT_EQ(scene.news, 1);
    scene.run(kClear + 10 - kStandsUp, at);
    double worst = 0.0;
    for (int i = 0; i < 150; ++i) {
        scene.run(1, at);
        worst = std::max(worst, scene.labelled(chair));
    }
    EXPECT_EQ(worst, 0.0);
    EXPECT_EQ(scene.news, 1);
}
