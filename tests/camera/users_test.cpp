// Users through real OpenNI: our user tracker on a recording of the virtual room, played as
// fast as the wrapper takes it. People come and go; the wrapper's players and user map must
// follow the tracker frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>

#include "CameraTestSupport.h"
#include "RoomRecording.h"

namespace {

using namespace camtest;

class CameraUsers : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(writeRoomRecording(dir.path() + "/room.oni"));
        dir.writeConfig(recordingConfig("room.oni", false, 0.0, true));
    }
    ScratchDir dir;
};

std::set<uint32_t> playerIds(const ofxDepthCamera& camera) {
    std::set<uint32_t> ids;
    for (const ofxDepthCamera_Player* p : camera.players) ids.insert(p->id);
    return ids;
}

std::set<uint32_t> trackedIds(ofxDepthCamera& camera) {
    XnUserID users[64];
    XnUInt16 count = 64;
    camera.userGenerator.GetUsers(users, count);
    return std::set<uint32_t>(users, users + count);
}

TEST_F(CameraUsers, PlayersAndUserMapFollowTheTracker) {
    TestCamera camera;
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
        // Holding the lock keeps the worker outside its wait: the frame, the players and the
        // tracker's users stay put while they are compared.
        camera.lock();
        camera.update();
        const std::set<uint32_t> players = playerIds(camera);
        EXPECT_EQ(players, trackedIds(camera)) << "frame " << camera.depthMetaData.FrameID();
        EXPECT_EQ(players.size(), camera.players.size()) << "one player per user";
        everSeen.insert(players.begin(), players.end());
        mostAtOnce = std::max(mostAtOnce, players.size());

        const XnLabel* labels = camera.sceneMetaData.Data();
        size_t wrong = 0;
        for (int i = 0; i < W * H; ++i) {
            const bool person = labels[i] != 0 && camera.depthPixels[i] != 0;
            const uint8_t expected = person ? static_cast<uint8_t>(labels[i]) : 0;
            if (camera.userPixels[i] != expected) ++wrong;
        }
        EXPECT_EQ(wrong, 0u) << "frame " << camera.depthMetaData.FrameID();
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
    EXPECT_GT(framesChecked, 20);
    EXPECT_GE(everSeen.size(), 2u) << "someone walked in, then a group";
    EXPECT_GE(mostAtOnce, 3u) << "the group of four";
    EXPECT_TRUE(camera.players.empty()) << "everyone left at the end";
}

}  // namespace
