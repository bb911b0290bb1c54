#include "BoxRoom.h"
#include "UserTracker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

using tracker::Point3f;
using tracker::TrackerSettings;
using tracker::UserEvent;
using tracker::UserTracker;
using tracker::realWorldToProjective;

namespace {

// Sideways sway of a standing person, pixels per half second: about 14 mm a pixel at 2 m on a
// 160-pixel-wide picture, so a centimetre or two either way.
int swayAt(int frame) {
    static const int offsets[] = {0, 1, 2, 2, 1, 0, -1, -1};
    return offsets[(frame / 15) % 8];
}

struct Logged {
    int frame;
    UserEvent event;
};

// Runs a tracker over a box room and keeps every event with the frame it came in.
class TrackerRun {
public:
    explicit TrackerRun(int width = 640, int height = 480, const TrackerSettings& settings = TrackerSettings())
        : room(width, height), tracker(settings) {
        for (int i = 0; i < 20; ++i) step({});  // learn the empty room
        log.clear();
    }

    void step(const std::vector<Box>& boxes) {
        tracker.process(room.render(boxes), room.width(), room.height());
        for (const UserEvent& e : tracker.events()) log.push_back({frame, e});
        ++frame;
    }
    void steps(int count, const std::vector<Box>& boxes) {
        for (int i = 0; i < count; ++i) step(boxes);
    }

    int count(UserEvent::Kind kind) const {
        return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const Logged& l) { return l.event.kind == kind; }));
    }
    uint16_t labelAt(int x, int y) const { return tracker.labels()[y * tracker.width() + x]; }

    BoxRoom room;
    UserTracker tracker;
    std::vector<Logged> log;
    int frame = 0;
};

}  // namespace

TEST(UserTracker, EmptyRoomHasNoUsers) {
    TrackerRun run;
    run.steps(300, {});
    EXPECT_TRUE(run.log.empty());
    EXPECT_EQ(run.tracker.userCount(), 0);
}

TEST(UserTracker, IdsStartAtOneAndReuseTheSmallestFree) {
    TrackerRun run;
    // People sway while they stand (things that stay put are let go after a few seconds): three
    // pixels a step here, 10-16 mm at these depths on this 640-pixel-wide picture.
    auto person = [&](int x, uint16_t depth) { return personAt(x + 3 * swayAt(run.frame), depth); };
    run.step({person(40, 2500)});
    run.steps(2, {person(40, 2500)});
    ASSERT_EQ(run.count(UserEvent::NewUser), 1);
    EXPECT_EQ(run.log[0].event.id, 1);
    for (int i = 0; i < 3; ++i) run.step({person(40, 2500), person(260, 2000)});
    for (int i = 0; i < 3; ++i) run.step({person(40, 2500), person(260, 2000), person(480, 3000)});
    EXPECT_EQ(run.tracker.users(), (std::vector<uint16_t>{1, 2, 3}));
    EXPECT_EQ(run.labelAt(95, 200), 1);
    EXPECT_EQ(run.labelAt(315, 200), 2);
    EXPECT_EQ(run.labelAt(535, 200), 3);

    // The first leaves; once it is lost, the next newcomer takes id 1 again, not 4.
    for (int i = 0; i < 60; ++i) run.step({person(260, 2000), person(480, 3000)});
    for (int i = 0; i < 3; ++i) run.step({person(40, 1800), person(260, 2000), person(480, 3000)});
    ASSERT_EQ(run.log.size(), 5u);
    EXPECT_EQ(run.log[3].event.kind, UserEvent::LostUser);
    EXPECT_EQ(run.log[3].event.id, 1);
    EXPECT_EQ(run.log[4].event.kind, UserEvent::NewUser);
    EXPECT_EQ(run.log[4].event.id, 1);
}

TEST(UserTracker, LostAboutOneSecondAfterLeaving) {
    TrackerRun run;
    run.steps(30, {personAt(300)});
    const int left = run.frame;
    run.steps(90, {});
    ASSERT_EQ(run.count(UserEvent::LostUser), 1);
    const int lostAfter = run.log.back().frame - left;
    EXPECT_GE(lostAfter, 20);
    EXPECT_LE(lostAfter, 45);
    EXPECT_EQ(run.tracker.userCount(), 0);
}

// The time to give up on someone who left is a setting: a deployment with a slower camera
// or a wider doorway may want another.
TEST(UserTracker, LostWhenUnseenForTheSetNumberOfFrames) {
    for (int lostAfterFrames : {10, 60}) {
        SCOPED_TRACE(lostAfterFrames);
        TrackerSettings settings;
        settings.lostAfterFrames = lostAfterFrames;
        TrackerRun run(640, 480, settings);
        run.steps(30, {personAt(300)});
        const int left = run.frame;
        run.steps(lostAfterFrames + 30, {});
        ASSERT_EQ(run.count(UserEvent::LostUser), 1);
        const int lostAfter = run.log.back().frame - left;
        EXPECT_GE(lostAfter, lostAfterFrames - 1);
        EXPECT_LE(lostAfter, lostAfterFrames + 2);
    }
}

TEST(UserTracker, KeepsIdsThroughAShortOcclusion) {
    // A near person walks across, wholly hiding a farther one who stands still.
    TrackerRun run;
    run.steps(10, {personAt(300, 3000, 90)});
    for (int x = 0; x <= 560; x += 8) run.step({personAt(300, 3000, 90), personAt(x, 1500, 150, 20, 470)});
    run.steps(40, {personAt(300, 3000, 90)});
    EXPECT_EQ(run.count(UserEvent::NewUser), 2);
    EXPECT_EQ(run.count(UserEvent::LostUser), 1);  // only the walker, after leaving
    EXPECT_TRUE(run.tracker.hasUser(1));
    EXPECT_EQ(run.labelAt(345, 200), 1);
}

TEST(UserTracker, SmallBlobsAreDropped) {
    struct Case {
        int side;        // pixels
        uint16_t depth;  // mm
        bool isUser;
    };
    const Case cases[] = {
        {12, 1200, false},  // a hand near the camera
        {30, 3000, false},  // a ball far away
        {60, 1200, false},  // a small box near the camera: ~0.05 m^2
        {70, 3000, true},   // ~0.35 m^2 at 3 m
        {160, 1200, true},
    };
    for (const Case& c : cases) {
        TrackerRun run;
        run.steps(5, {Box{300, 200, 300 + c.side, 200 + c.side, c.depth}});
        EXPECT_EQ(run.tracker.userCount(), c.isUser ? 1 : 0) << c.side << " px at " << c.depth << " mm";
    }
}

TEST(UserTracker, LabelMapAndCentreOfMassFollowThePerson) {
    TrackerRun run;
    run.steps(3, {personAt(100, 2000)});
    ASSERT_TRUE(run.tracker.hasUser(1));
    int inside = 0, outside = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const bool person = x >= 100 && x < 210 && y >= 60 && y < 420;
            if (person)
                inside += run.labelAt(x, y) == 1;
            else
                outside += run.labelAt(x, y) != 0;
        }
    EXPECT_EQ(inside, 110 * 360);  // every pixel of the box, exactly
    EXPECT_EQ(outside, 0);
    Point3f com;
    ASSERT_TRUE(run.tracker.centreOfMass(1, com));
    EXPECT_NEAR(com.x, 154.5, 0.5);
    EXPECT_NEAR(com.y, 239.5, 0.5);
    EXPECT_NEAR(com.z, 2000, 3);
    Point3f real;
    ASSERT_TRUE(run.tracker.centreOfMassRealWorld(1, real));
    EXPECT_LT(real.x, 0.0f);  // left of the optical axis
    const Point3f back = realWorldToProjective(real, 640, 480, run.tracker.settings().horizontalFov,
                                               run.tracker.settings().verticalFov);
    EXPECT_NEAR(back.x, com.x, 0.01);
    EXPECT_NEAR(back.y, com.y, 0.01);
}

TEST(UserTracker, BodyCloseToTheWallIsTakenWhereItContinuesTheUser) {
    // Upper body clearly in front of the wall (3500 mm), legs only 110 mm in front of it: too
    // little to stand out alone, but they continue the user's surface. A patch as close to the
    // wall elsewhere is nobody.
    TrackerRun run;
    run.steps(3, {Box{300, 100, 400, 300, 3250}, Box{320, 300, 380, 450, 3390}, Box{40, 300, 100, 450, 3390}});
    ASSERT_EQ(run.tracker.userCount(), 1);
    EXPECT_EQ(run.labelAt(350, 200), 1);
    EXPECT_EQ(run.labelAt(350, 400), 1);
    EXPECT_EQ(run.labelAt(70, 400), 0);
}

TEST(UserTracker, HolesWithoutDataAreNobody) {
    TrackerRun run;
    std::vector<uint16_t> frame(640 * 480);
    run.steps(3, {personAt(100, 2000)});
    const uint16_t* rendered = run.room.render({personAt(100, 2000)});
    std::copy(rendered, rendered + frame.size(), frame.begin());
    for (int y = 100; y < 150; ++y)
        for (int x = 120; x < 180; ++x) frame[y * 640 + x] = 0;
    run.tracker.process(frame.data(), 640, 480);
    EXPECT_EQ(run.labelAt(150, 120), 0);
    EXPECT_EQ(run.labelAt(150, 200), 1);
}

// Glass or dark cloth may give no reading at a third of its pixels in every frame the background
// is learnt from (a still camera repeats its frame): read later, at the depth of the wall around
// it, that is room, not someone; a person in front of it is still found.
TEST(UserTracker, RoomUnreadWhileLearningIsNobodyWhenItReads) {
    BoxRoom room(640, 480);
    UserTracker tracker;
    std::vector<uint16_t> frame(room.render({}), room.render({}) + 640 * 480);
    for (int y = 100; y < 300; ++y)
        for (int x = 200; x < 400; ++x)
            if ((x + y) % 3 == 0) frame[y * 640 + x] = 0;
    for (int i = 0; i < 20; ++i) tracker.process(frame.data(), 640, 480);
    int newUsers = 0;
    for (int i = 0; i < 60; ++i) {
        tracker.process(room.render({}), 640, 480);
        for (const UserEvent& e : tracker.events()) newUsers += e.kind == UserEvent::NewUser;
    }
    EXPECT_EQ(newUsers, 0);
    for (int i = 0; i < 5; ++i) tracker.process(room.render({personAt(250)}), 640, 480);
    EXPECT_EQ(tracker.userCount(), 1);
    EXPECT_NE(tracker.labels()[200 * 640 + 300], 0);
}

TEST(UserTracker, StandingPersonStaysWholeAndRigidThingIsLetGo) {
    // A minute after appearing: a person who sways stays one whole user, even with readings lost
    // at random all over them (dark clothes); a box that does not move joins the background
    // within a few seconds and stays there.
    struct Case {
        const char* what;
        bool sways;
        int lostPerMille;
        bool staysUser;
    };
    const Case cases[] = {
        {"person, light clothes", true, 2, true},
        {"person, dark clothes", true, 40, true},
        {"box", false, 2, false},
        {"dark box", false, 40, false},
    };
    for (const Case& c : cases) {
        TrackerRun run(160, 120);
        run.room.lostPerMille = c.lostPerMille;
        double overlapSum = 0.0;
        int scored = 0, lostAt = -1;
        const int start = run.frame;
        for (int i = 0; i < 1800; ++i) {
            const int left = 40 + (c.sways ? swayAt(i) : 0);
            run.step({Box{left, 20, left + 30, 110, 2000}});
            for (const Logged& l : run.log)
                if (l.event.kind == UserEvent::LostUser && lostAt < 0) lostAt = l.frame - start;
            if (i < 1500) continue;
            // Share of the box's readings that carry the user's label, over the last 10 s.
            int readings = 0, labelled = 0;
            for (int y = 20; y < 110; ++y)
                for (int x = left; x < left + 30; ++x) {
                    if (!run.room.lastFrame()[y * 160 + x]) continue;
                    readings += 1;
                    labelled += run.labelAt(x, y) == 1;
                }
            overlapSum += static_cast<double>(labelled) / readings;
            ++scored;
        }
        EXPECT_EQ(run.count(UserEvent::NewUser), 1) << c.what;
        if (c.staysUser) {
            EXPECT_EQ(run.count(UserEvent::LostUser), 0) << c.what;
            EXPECT_GT(overlapSum / scored, 1.0 - 2.5 * c.lostPerMille / 1000.0) << c.what;
        } else {
            EXPECT_GE(lostAt, 0) << c.what;
            EXPECT_LE(lostAt, 5 * 30) << c.what;
            EXPECT_EQ(run.tracker.userCount(), 0) << c.what;
            EXPECT_EQ(run.labelAt(55, 60), 0) << c.what;
        }
    }
}

TEST(UserTracker, MirrorChangeKeepsUsersAndAddsNone) {
    // A cabinet at the right and a person at the left; the camera's picture is mirrored while
    // they are there. The person keeps their id and moves to the other side; the cabinet's new
    // place is no user.
    UserTracker tracker;
    BoxRoom room(160, 120);
    const Box cabinet{120, 50, 150, 120, 3000};
    auto person = [](int i) { return Box{20 + swayAt(i), 20, 50 + swayAt(i), 110, 2000}; };
    for (int i = 0; i < 20; ++i) tracker.process(room.render({cabinet}), 160, 120);  // part of the room
    int news = 0, losses = 0;
    auto run = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            tracker.process(room.render({cabinet, person(i)}), 160, 120);
            for (const UserEvent& e : tracker.events()) (e.kind == UserEvent::NewUser ? news : losses) += 1;
        }
    };
    auto labelAt = [&](int x, int y) { return tracker.labels()[y * 160 + x]; };
    run(0, 60);
    ASSERT_EQ(tracker.userCount(), 1);
    const uint16_t id = labelAt(35, 60);
    ASSERT_NE(id, 0);
    room.mirrored = true;
    tracker.mirror();
    run(60, 360);
    EXPECT_EQ(news, 1);
    EXPECT_EQ(losses, 0);
    EXPECT_EQ(labelAt(160 - 1 - 35, 60), id);  // the person, mirrored
    EXPECT_EQ(labelAt(35, 60), 0);
    EXPECT_EQ(labelAt(160 - 1 - 135, 80), 0);  // the cabinet, mirrored
    // Mirrored back: still the same.
    room.mirrored = false;
    tracker.mirror();
    run(360, 420);
    EXPECT_EQ(news, 1);
    EXPECT_EQ(labelAt(35, 60), id);
}

TEST(UserTracker, PersonThereFromTheStartIsFoundWhenTheyMove) {
    // Someone stands in the picture while the background is learnt, then walks off sideways: they
    // are found whole within a few frames, and the room they uncover is nobody.
    UserTracker tracker;
    BoxRoom room(640, 480);
    for (int i = 0; i < 60; ++i) tracker.process(room.render({personAt(100 + (i / 15) % 2)}), 640, 480);
    ASSERT_EQ(tracker.userCount(), 0);
    int foundAfter = -1, news = 0, lastUserFrame = -1;
    for (int i = 1; i <= 300; ++i) {
        const int left = 100 + 8 * i;  // about 1 m/s at 2.5 m
        tracker.process(room.render({personAt(left)}), 640, 480);
        for (const UserEvent& e : tracker.events()) news += e.kind == UserEvent::NewUser;
        if (tracker.userCount() > 0) lastUserFrame = i;
        if (foundAfter >= 0 || left + 110 > 640) continue;
        int labelled = 0;
        for (int y = 60; y < 420; ++y)
            for (int x = left; x < left + 110; ++x) labelled += tracker.labels()[y * 640 + x] != 0;
        if (labelled * 10 >= 110 * 360 * 9) foundAfter = i;
    }
    EXPECT_GE(foundAfter, 1);
    EXPECT_LE(foundAfter, 5);
    EXPECT_EQ(news, 1);
    EXPECT_LT(lastUserFrame, 67 + 45);  // gone from the picture at frame 67, lost a second or so later
}

TEST(UserTracker, SomethingTakenAwayLeavesNoGhost) {
    // A person in the picture from the start is part of the first background; when they walk
    // off, the wall behind them shows and nobody is reported where they stood.
    UserTracker tracker;
    BoxRoom room(640, 480);
    for (int i = 0; i < 20; ++i) tracker.process(room.render({personAt(100)}), 640, 480);
    int news = 0;
    for (int i = 0; i < 100; ++i) {
        tracker.process(room.render({}), 640, 480);
        news += static_cast<int>(tracker.events().size());
    }
    EXPECT_EQ(news, 0);
    // ... and when someone stands there again, they are seen.
    tracker.process(room.render({personAt(100)}), 640, 480);
    EXPECT_EQ(tracker.userCount(), 1);
}

TEST(UserTracker, ANewFrameSizeStartsAfreshAndReportsUsersLost) {
    TrackerRun run;
    run.steps(3, {personAt(100)});
    ASSERT_EQ(run.tracker.userCount(), 1);
    BoxRoom small(320, 240);
    run.tracker.process(small.render({}), 320, 240);
    ASSERT_EQ(run.tracker.events().size(), 1u);
    EXPECT_EQ(run.tracker.events()[0].kind, UserEvent::LostUser);
    EXPECT_EQ(run.tracker.userCount(), 0);
    run.tracker.process(nullptr, 320, 240);
    run.tracker.process(small.render({}), 0, 240);
    EXPECT_TRUE(run.tracker.events().empty());
}

TEST(UserTracker, PersonThereFromTheStartIsFoundWholeByTheirFirstStep) {
    // Someone stands in the picture while the background is learnt; their right leg steps aside
    // first, then they walk off. The step alone is too small for a new body, but it uncovers the
    // room behind it: the whole person is found within three frames, without the floor they
    // stand on, and nobody is left where they stood.
    for (const float cameraHeight : {0.0f, 1000.0f}) {
        SCOPED_TRACE(cameraHeight > 0.0f ? "on a floor" : "before a wall");
        UserTracker tracker;
        BoxRoom room(640, 480);
        room.cameraHeightMm = cameraHeight;
        const int feet = cameraHeight > 0.0f ? 471 : 420;  // the floor at 2.5 m is row 471
        auto person = [&](int x, int step) {
            return std::vector<Box>{Box{x, feet - 394, x + 110, 300, 2500}, Box{x + 5, 300, x + 35, feet, 2500},
                                    Box{x + 75 + step, 300, x + 105 + step, feet, 2500}};
        };
        auto labelled = [&](const std::vector<Box>& boxes, bool onThem) {
            int n = 0;
            for (int y = 0; y < 480; ++y)
                for (int x = 0; x < 640; ++x) {
                    const bool on = std::any_of(boxes.begin(), boxes.end(), [&](const Box& b) {
                        return x >= b.left && x < b.right && y >= b.top && y < b.bottom;
                    });
                    n += on == onThem && tracker.labels()[y * 640 + x] != 0;
                }
            return n;
        };
        for (int i = 0; i < 30; ++i) tracker.process(room.render(person(200, 0)), 640, 480);
        ASSERT_EQ(tracker.userCount(), 0);
        int foundAfter = -1, news = 0, step = 0;
        for (int i = 1; i <= 6 && foundAfter < 0; ++i) {
            step = 5 * i;
            const std::vector<Box> boxes = person(200, step);
            tracker.process(room.render(boxes), 640, 480);
            for (const UserEvent& e : tracker.events()) news += e.kind == UserEvent::NewUser;
            const int area = (110 * (300 - (feet - 394)) + 2 * 30 * (feet - 300));
            if (labelled(boxes, true) * 10 >= area * 9) {
                foundAfter = i;
                EXPECT_LT(labelled(boxes, false), area / 50);  // no floor, no wall
            }
        }
        EXPECT_GE(foundAfter, 1);
        EXPECT_LE(foundAfter, 3);
        // Then they walk off to the right and out of the picture.
        for (int x = 200; x < 640; x += 8) {
            tracker.process(room.render(person(x, step)), 640, 480);
            for (const UserEvent& e : tracker.events()) news += e.kind == UserEvent::NewUser;
        }
        for (int i = 0; i < 60; ++i) tracker.process(room.render({}), 640, 480);
        EXPECT_EQ(news, 1);
        EXPECT_EQ(tracker.userCount(), 0);
        EXPECT_EQ(labelled({}, false), 0);
    }
}

TEST(UserTracker, SomethingThatStopsIsLetGoSoonAfterItStops) {
    // A cabinet is pushed in from the side, slowing down until it stops (a door swinging open
    // ends the same way). It is let go within about three and a half seconds of stopping (2.5 s
    // of stillness once its smoothed centre has settled), while
    // a person who stands and sways beside it stays.
    TrackerRun run(160, 120);
    const int slide = 45;
    int lostAfterStop = -1;
    for (int i = 0; i < slide + 200; ++i) {
        const float u = std::min(1.0f, static_cast<float>(i) / slide);
        const int left = 160 - static_cast<int>(60.0f * (1.0f - (1.0f - u) * (1.0f - u)));  // eases out
        run.step({Box{left, 40, left + 40, 120, 3000}, Box{20 + swayAt(i), 20, 50 + swayAt(i), 110, 2000}});
        for (const Logged& l : run.log)
            if (l.event.kind == UserEvent::LostUser && lostAfterStop < 0) lostAfterStop = i - slide;
    }
    EXPECT_EQ(run.count(UserEvent::NewUser), 2);
    EXPECT_EQ(run.count(UserEvent::LostUser), 1);
    EXPECT_GE(lostAfterStop, 75);   // still for 2.5 s first
    EXPECT_LE(lostAfterStop, 110);
    EXPECT_EQ(run.labelAt(120, 80), 0);
    EXPECT_NE(run.labelAt(35, 60), 0);
}

TEST(UserTracker, PlaceBeforeASurfaceThatNeverReadsIsFreeForTheNextPerson) {
    // Someone stands from the start in front of a dark chair (no reading at all), then walks out
    // of the picture. Where they stood, the room gives no reading ever again. Someone else, at
    // another depth, walks in later and stands there: they are found whole, not taken for the
    // room that the first one left behind.
    UserTracker tracker;
    BoxRoom room(640, 480);
    const Box chair{240, 250, 400, 420, 0};
    auto scene = [&](const std::vector<Box>& people) {
        std::vector<Box> boxes{chair};
        boxes.insert(boxes.end(), people.begin(), people.end());
        tracker.process(room.render(boxes), 640, 480);
    };
    for (int i = 0; i < 30; ++i) scene({personAt(260 + swayAt(i))});
    for (int x = 268; x < 640; x += 8) scene({personAt(x)});
    for (int i = 0; i < 150; ++i) scene({});
    ASSERT_EQ(tracker.userCount(), 0);

    const int stand = 270;
    for (int x = -110; x < stand; x += 8) scene({personAt(x, 2000)});
    for (int i = 0; i < 30; ++i) scene({personAt(stand + swayAt(i), 2000)});
    const Box person = personAt(stand + swayAt(29), 2000);
    int on = 0, off = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const bool inside = x >= person.left && x < person.right && y >= person.top && y < person.bottom;
            if (tracker.labels()[y * 640 + x]) ++(inside ? on : off);
        }
    const int area = (person.right - person.left) * (person.bottom - person.top);
    EXPECT_EQ(tracker.userCount(), 1);
    EXPECT_GE(on, area * 95 / 100);
    EXPECT_LE(off, area / 50);
}

TEST(UserTracker, StripThatNeverReadIsThePersonStandingOnIt) {
    // A strip of the room gives no reading while the background is learnt (the shadow under a
    // seat's edge), and the seat beside it is about as far as the person who then stands in
    // front of both: the strip's pixels on the person are the person's, not room taken from
    // the seat next to them.
    UserTracker tracker;
    BoxRoom room(640, 480);
    const Box seat{300, 300, 500, 420, 2600}, shadow{200, 320, 300, 326, 0};
    for (int i = 0; i < 30; ++i) tracker.process(room.render({seat, shadow}), 640, 480);
    for (int i = 0; i < 10; ++i) tracker.process(room.render({seat, shadow, personAt(195, 2550)}), 640, 480);
    ASSERT_EQ(tracker.userCount(), 1);
    int labelled = 0;
    for (int y = shadow.top; y < shadow.bottom; ++y)
        for (int x = shadow.left; x < shadow.right; ++x) labelled += tracker.labels()[y * 640 + x] != 0;
    EXPECT_GE(labelled, (shadow.right - shadow.left) * (shadow.bottom - shadow.top) * 9 / 10);
}
