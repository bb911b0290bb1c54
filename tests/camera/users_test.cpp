// Users through real OpenNI: our user tracker on a recording of the virtual room, played as
// fast as the wrapper takes it. People come and go; the wrapper's players and user map must
// follow the tracker frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <thread>

#include "CameraTestSupport.h"
#include "RoomRecording.h"

namespace {

using namespace camtest;

// One recording for the whole suite: the virtual room takes a while to render.
class CameraUsers : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new ScratchDir();
        recorded = writeRoomRecording(dir->path() + "/room.oni");
        dir->writeConfig(recordingConfig("room.oni", false, 0.0, true));
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(recorded); }

    static ScratchDir* dir;
    static bool recorded;
};
ScratchDir* CameraUsers::dir = nullptr;
bool CameraUsers::recorded = false;

std::set<uint32_t> playerIds(const ofxDepthCamera& camera) {
    std::set<uint32_t> ids;
    for (const ofxDepthCamera_Player* p : camera.players) ids.insert(p->id);
    return ids;
}

TEST_F(CameraUsers, PlayersAndUserMapFollowTheTracker) {
    TestCamera camera;
    StdoutCapture capture;
    capture.start();
    camera.setup();
    std::set<uint32_t> everSeen;
    size_t mostAtOnce = 0;
    int framesChecked = 0;
    bool running = true;
    while (running) {
        running = camera.isThreadRunning();  // one more round after the worker has ended
        if (!camera.frameReady) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        // A frame is handed over whole: the players, the user map and the tracker's users and
        // labels in it all come from the same frame, and stay put until the next update().
        camera.update();
        camera.lock();
        const std::set<uint32_t> players = playerIds(camera);
        EXPECT_EQ(players, std::set<uint32_t>(camera.frameUsers.begin(), camera.frameUsers.end()));
        EXPECT_EQ(players.size(), camera.players.size()) << "one player per user";
        everSeen.insert(players.begin(), players.end());
        mostAtOnce = std::max(mostAtOnce, players.size());

        const XnLabel* labels = camera.labelPixels;
        size_t wrong = 0;
        for (int i = 0; i < W * H; ++i) {
            const bool person = labels[i] != 0 && camera.depthPixels[i] != 0;
            const uint8_t expected = person ? static_cast<uint8_t>(labels[i]) : 0;
            if (camera.userPixels[i] != expected) ++wrong;
        }
        EXPECT_EQ(wrong, 0u);
        for (const ofxDepthCamera_Player* p : camera.players) {
            const bool hasPixels = std::find(camera.userPixels, camera.userPixels + W * H, p->id) !=
                                   camera.userPixels + W * H;
            if (p->found) {
                EXPECT_TRUE(hasPixels) << "user " << p->id;
                EXPECT_GT(p->blob.area, 0) << "user " << p->id;
            } else {
                EXPECT_EQ(p->blob.nPts, 0) << "user " << p->id;
            }
        }
        camera.unlock();
        ++framesChecked;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));  // let the worker take the lock
    }
    // The recording's first frame names it; its end is the other line printed.
    EXPECT_EQ(capture.stop(), std::string("Camera opened: OpenNI/Mock\nUpdateData failed: ") + xnGetStatusString(0x10020) + "\n");
    EXPECT_GT(framesChecked, 20);
    EXPECT_GE(everSeen.size(), 2u) << "someone walked in, then a group";
    EXPECT_GE(mostAtOnce, 3u) << "the group of four";
    EXPECT_TRUE(camera.players.empty()) << "everyone left at the end";
}

// Closed (outside opening hours), the camera's context is shut down and its people go with it,
// as when it is lost; setup() opens it again and its people come back.
TEST_F(CameraUsers, CloseShutsTheCameraAndItsUsersAndSetupOpensItAgain) {
    TestCamera camera;
    StdoutCapture capture;
    capture.start();
    const auto someoneInView = [&camera] {
        camera.update();
        return !camera.players.empty() || !camera.isThreadRunning();
    };
    camera.setup();
    waitUntil(someoneInView);
    ASSERT_FALSE(camera.players.empty());

    camera.close();
    EXPECT_FALSE(camera.isThreadRunning());
    EXPECT_EQ(camera.context, nullptr) << "the context is shut down: a camera's projector off, its USB free";
    EXPECT_TRUE(camera.players.empty());
    EXPECT_TRUE(camera.frameUsers.empty());
    EXPECT_FALSE(camera.frameReady);
    EXPECT_TRUE(std::all_of(camera.userPixels, camera.userPixels + W * H, [](uint8_t u) { return u == 0; }));
    camera.update();
    EXPECT_FALSE(camera.isFrameNew()) << "nothing more comes from a closed camera";
    EXPECT_TRUE(camera.players.empty());

    camera.setup();
    waitUntil(someoneInView);
    EXPECT_FALSE(camera.players.empty()) << "the people are back";
    EXPECT_TRUE(camera.frameReady);
    camera.close();
    EXPECT_EQ(capture.stop(), "Camera opened: OpenNI/Mock\nCamera opened: OpenNI/Mock\n")
        << "each opening names the camera; a close says nothing of its own";
    EXPECT_EQ(camera.getCameraName(), "OpenNI/Mock");
}

// Two wrappers, each on a camera of its own: each gets its own camera's users, and one that
// goes takes nothing from the other.
TEST_F(CameraUsers, EachWrapperGetsItsOwnCamerasUsers) {
    TestCamera first;
    auto second = std::make_unique<TestCamera>();
    first.setup();
    second->setup();
    // The players a wrapper's update() has seen so far.
    const auto seenBy = [](TestCamera& camera, std::set<uint32_t>& seen) {
        camera.update();
        camera.lock();
        const std::set<uint32_t> now = playerIds(camera);
        camera.unlock();
        seen.insert(now.begin(), now.end());
    };
    std::set<uint32_t> firstSeen, secondSeen;
    waitUntil([&] {
        seenBy(first, firstSeen);
        seenBy(*second, secondSeen);
        return (!firstSeen.empty() && !secondSeen.empty()) || !first.isThreadRunning();
    });
    EXPECT_FALSE(firstSeen.empty());
    EXPECT_FALSE(secondSeen.empty());
    second.reset();
    // The first camera's people go on coming and going, to the first wrapper.
    firstSeen.clear();
    waitUntil([&] {
        seenBy(first, firstSeen);
        return firstSeen.size() >= 2 || !first.isThreadRunning();
    });
    EXPECT_GE(firstSeen.size(), 2u);
}

}  // namespace
