// The tracker on depth as real cameras deliver it: readings on disparity levels that flicker,
// someone there from the start whose first moving piece lies at the depth of the room.

#include "BoxRoom.h"
#include "DisparityLevels.h"
#include "UserTracker.h"

#include <gtest/gtest.h>

#include <algorithm>

using tracker::UserEvent;
using tracker::UserTracker;

namespace {

constexpr int kWidth = 640, kHeight = 480;

int countLabelled(const UserTracker& tracker, const std::vector<Box>& boxes, bool onBoxes) {
    int n = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const bool on = std::any_of(boxes.begin(), boxes.end(), [&](const Box& b) {
                return x >= b.left && x < b.right && y >= b.top && y < b.bottom;
            });
            n += on == onBoxes && tracker.labels()[y * kWidth + x] != 0;
        }
    return n;
}

int newUsers(const UserTracker& tracker) {
    return static_cast<int>(std::count_if(tracker.events().begin(), tracker.events().end(),
                                          [](const UserEvent& e) { return e.kind == UserEvent::NewUser; }));
}

}  // namespace

TEST(TrackerOnSensorNoise, FlickeringFarRoomNeverBecomesAUser) {
    // Half a minute of an empty room as a real structured-light camera sees it: readings hop
    // between disparity levels in patches, more or less often, on a far wall (by a level, as
    // far walls do) and on a floor seen at a grazing angle (by up to two, and it also loses a
    // fifth of its readings and spreads them by about 10 cm). Nothing there is ever anybody: the
    // tracker that took the farthest warm-up reading as the background and knew no pixel's own
    // spread made dozens of users of the floor. (A 320x240 picture keeps this quick; the
    // tracker's sizes are real sizes.)
    struct Case {
        const char* name;
        uint16_t wall;
        float cameraHeight;
        float hopChance;
        int maxHop;
        float floorNoise;
    };
    const Case cases[] = {
        {"wall at 4.7 m, calm", 4700, 0.0f, 0.015f, 1, 0.0f},
        {"wall at 4.7 m, restless", 4700, 0.0f, 0.08f, 1, 0.0f},
        {"wall at 3.8 m, restless", 3800, 0.0f, 0.08f, 1, 0.0f},
        {"grazing floor before a wall at 5 m", 5000, 800.0f, 0.06f, 2, 100.0f},
    };
    const int width = 320, height = 240;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserTracker tracker;
        BoxRoom room(width, height, c.wall);
        room.cameraHeightMm = c.cameraHeight;
        room.floorNoiseMm = c.floorNoise;
        room.floorLossPerMille = c.floorNoise > 0.0f ? 210 : 0;
        DisparityLevels levels(width, height, c.hopChance, 0.25f, 4, c.maxHop);
        int users = 0, labelledFrames = 0;
        for (int frame = 0; frame < 900; ++frame) {
            uint16_t* depth = const_cast<uint16_t*>(room.render({}));
            levels.apply(depth, width * height);
            tracker.process(depth, width, height);
            users += newUsers(tracker);
            const uint16_t* labels = tracker.labels();
            labelledFrames += std::any_of(labels, labels + width * height, [](uint16_t l) { return l != 0; });
        }
        EXPECT_EQ(users, 0);
        EXPECT_EQ(labelledFrames, 0);
    }
}

TEST(TrackerOnSensorNoise, PersonWalkingBeforeAFlickeringWallIsFoundWithinAFewFrames) {
    // Someone walks in from the left at about 1 m/s, half a metre in front of a far wall that
    // flickers by a level (18 cm) in patches: found whole within a few frames of being wholly
    // in the picture, and nothing else becomes a user.
    for (const uint16_t person : {4300, 3900}) {
        SCOPED_TRACE(person);
        UserTracker tracker;
        BoxRoom room(kWidth, kHeight, 4800);
        DisparityLevels levels(kWidth, kHeight, 0.03f);
        const int width = 70, top = 130, bottom = 360;  // 0.5 m x 1.7 m at 4.3 m
        int frame = 0, users = 0, foundAfter = -1;
        auto step = [&](const std::vector<Box>& boxes) {
            uint16_t* depth = const_cast<uint16_t*>(room.render(boxes));
            levels.apply(depth, kWidth * kHeight);
            tracker.process(depth, kWidth, kHeight);
            users += newUsers(tracker);
            ++frame;
        };
        for (int i = 0; i < 60; ++i) step({});
        for (int left = -width, sinceWhole = 0; left < 400; left += 5) {
            const std::vector<Box> boxes{Box{left, top, left + width, bottom, person}};
            step(boxes);
            if (left < 0) continue;
            ++sinceWhole;
            const int area = width * (bottom - top);
            if (foundAfter < 0 && countLabelled(tracker, boxes, true) * 10 >= area * 8) foundAfter = sinceWhole;
            EXPECT_LT(countLabelled(tracker, boxes, false), area / 10) << "frame " << frame;
        }
        EXPECT_GE(foundAfter, 1);
        EXPECT_LE(foundAfter, 4);
        EXPECT_EQ(users, 1);
    }
}

TEST(TrackerOnSensorNoise, OldPlaceTakenBackIsNoMoreThanThePerson) {
    // Seen from the ceiling: someone stands beside a large table while the background is
    // learnt, then walks off and reaches out over the table with a hand. The hand is a new
    // piece beside floor they uncovered, at nearly the table's depth: it may take back its own
    // old place, never the table (which the tracker without the body-shape rule took whole).
    UserTracker tracker;
    BoxRoom room(kWidth, kHeight, 3350);
    const Box table{200, 100, 520, 400, 3000};
    const Box body{100, 150, 180, 260, 1800};
    auto scene = [&](int step, bool hand) {
        const int x = body.left + 4 * step;
        std::vector<Box> boxes{table, Box{x, body.top, x + 80, body.bottom, body.depth}};
        if (hand) boxes.push_back(Box{x + 80, 200, x + 120, 220, 2850});
        return boxes;
    };
    for (int i = 0; i < 30; ++i) tracker.process(room.render(scene(0, false)), kWidth, kHeight);
    ASSERT_EQ(tracker.userCount(), 1);  // found from above while still: a head-sized top, the floor far below
    const int bodyArea = 80 * 110;
    for (int i = 1; i <= 40; ++i) {
        std::vector<Box> boxes = scene(i, i >= 8);
        tracker.process(room.render(boxes), kWidth, kHeight);
        boxes.erase(boxes.begin());  // the table is room
        boxes.push_back(body);       // where they stood
        EXPECT_LT(countLabelled(tracker, boxes, false), bodyArea / 10) << "frame " << i;
        if (i > 5) {
            EXPECT_GE(countLabelled(tracker, {boxes[0]}, true), bodyArea * 9 / 10) << "frame " << i;
        }
    }
}
