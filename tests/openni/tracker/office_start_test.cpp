// A tracker started in a furnished room that has stood as it is for a while: furniture that
// reads like a person in some frames' noise is never a user.

#include "UserTracker.h"
#include "VirtualRoom.h"

#include <gtest/gtest.h>

#include <vector>

using tracker::UserTracker;

namespace {

// Frames in which some user lies mostly off every person: furniture taken for someone.
int framesWithFurnitureAsUser(const scene::VirtualRoom& room, int from, int to) {
    UserTracker tracker;
    tracker.setFieldOfView(scene::VirtualRoom::horizontalFov(), scene::VirtualRoom::verticalFov());
    std::vector<uint16_t> depth(scene::kWidth * scene::kHeight);
    std::vector<uint8_t> truth(depth.size());
    int frames = 0;
    for (int f = from; f < to; ++f) {
        room.render(f, depth.data(), nullptr, truth.data());
        tracker.process(depth.data(), scene::kWidth, scene::kHeight);
        std::vector<int> on(UserTracker::maxUsers + 1, 0), off(UserTracker::maxUsers + 1, 0);
        for (size_t p = 0; p < depth.size(); ++p)
            if (const uint16_t id = tracker.labels()[p]) ++(truth[p] ? on : off)[id];
        bool furniture = false;
        for (uint16_t id : tracker.users()) furniture |= off[id] > on[id];
        frames += furniture;
    }
    return frames;
}

}  // namespace

TEST(FurnitureAtALaterStart, HighBackedChairFacingTheCameraIsNeverAUser) {
    // The office scene from 75 s: the room (two high-backed chairs 1.5 m and 2.5 m away, the
    // second facing the camera, a swivel chair with a coat, a desk with monitors, a drawer
    // cabinet) has stood as it is for over a minute; someone crosses the back of it. In this
    // stretch's noise the facing chair's column reads joined to its base in many frames, so the
    // chair stands on the floor with a head on shoulders. From the first frame after the warm-up
    // to the scene's end, no user lies on the furniture. And from the scene's first frame, with
    // the room empty, none either.
    const scene::VirtualRoom office(3, scene::Script::Office);
    const int end = office.loopFrames(), fps = scene::kFps;
    EXPECT_EQ(framesWithFurnitureAsUser(office, 75 * fps, end), 0);
    EXPECT_EQ(framesWithFurnitureAsUser(office, 0, 10 * fps), 0);
}
