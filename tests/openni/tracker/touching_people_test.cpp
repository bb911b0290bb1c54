// People who walk in touching are found by motion as one blob; the tracker shares them out by
// their heads, each whole, and each keeps their id as they walk apart.

#include "BoxRoom.h"
#include "RoomShapes.h"
#include "UserTracker.h"

#include <gtest/gtest.h>

#include <cmath>

using tracker::UserTracker;

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr uint16_t kDepth = 2600;
constexpr float kAdult = 1780.0f, kChild = 1150.0f;

// An adult with a child at their side, touching (torso against torso), walking in from the
// left: in view from frame 20, standing at frame 90, walking apart from frame 160.
struct AdultAndChild {
    AdultAndChild() : shapes(room, 1000.0f) { room.cameraHeightMm = 1000.0f; }

    // Centres, mm right of the camera's axis.
    float adultAt(int frame) const {
        const float standing = 200.0f + 8.0f * std::sin(frame * 0.05f);
        if (frame < 90) return standing - 25.0f * (90 - frame);
        return frame < 160 ? standing : standing + 20.0f * (frame - 160);
    }
    float childAt(int frame) const {
        const float beside = adultAt(frame) - RoomShapes::halfTorso(kAdult) - RoomShapes::halfTorso(kChild);
        return frame < 160 ? beside : beside - 20.0f * (frame - 160);
    }
    std::vector<Box> adult(int frame) const { return shapes.person(adultAt(frame), kDepth, 0.0f, kAdult); }
    std::vector<Box> child(int frame) const { return shapes.person(childAt(frame), kDepth, 0.0f, kChild); }

    void runTo(int end) {
        for (; frame < end; ++frame) {
            const std::vector<Box> boxes = frame < 20 ? std::vector<Box>{} : together({adult(frame), child(frame)});
            tracker.process(room.render(boxes), kWidth, kHeight);
        }
    }

    // Share of the shape's pixels (as last drawn) labelled `id`, and the id most of them carry.
    double labelled(const std::vector<Box>& shape, uint16_t id) const {
        int inside = 0, taken = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                bool in = false;
                for (const Box& b : shape) in |= x >= b.left && x < b.right && y >= b.top && y < b.bottom;
                if (!in) continue;
                ++inside;
                taken += tracker.labels()[y * kWidth + x] == id;
            }
        return inside ? static_cast<double>(taken) / inside : 0.0;
    }
    uint16_t mostOf(const std::vector<Box>& shape) const {
        uint16_t best = 0;
        double most = 0.0;
        for (uint16_t id : tracker.users())
            if (labelled(shape, id) > most) most = labelled(shape, id), best = id;
        return best;
    }

    BoxRoom room{kWidth, kHeight, 3800};
    RoomShapes shapes;
    UserTracker tracker;
    int frame = 0;
};

}  // namespace

TEST(TouchingPeople, ChildWalkingInTouchingAnAdultAreTwoUsersEachWholeAndKeepTheirIds) {
    AdultAndChild scene;
    scene.runTo(150);  // standing, two seconds after the child came wholly into view
    ASSERT_EQ(scene.tracker.userCount(), 2);
    const uint16_t adult = scene.mostOf(scene.adult(scene.frame - 1));
    const uint16_t child = scene.mostOf(scene.child(scene.frame - 1));
    ASSERT_NE(adult, child);
    EXPECT_GE(scene.labelled(scene.adult(scene.frame - 1), adult), 0.9);
    EXPECT_GE(scene.labelled(scene.child(scene.frame - 1), child), 0.9);

    scene.runTo(190);  // a metre apart
    EXPECT_EQ(scene.tracker.userCount(), 2);
    EXPECT_GE(scene.labelled(scene.adult(scene.frame - 1), adult), 0.9);
    EXPECT_GE(scene.labelled(scene.child(scene.frame - 1), child), 0.9);
}
