// What callers of the wrapper may count on, through real OpenNI with the virtual camera live:
// the buffers keep their addresses for the wrapper's life and change only inside update(),
// colorImage shows the frame's colour once update() has taken it, and isFrameNew() is true
// exactly once per frame taken.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "CameraTestSupport.h"

namespace {

using namespace camtest;

// A copy of every buffer a caller can reach, with its address.
struct Snapshot {
    std::map<std::string, const void*> addresses;
    std::map<std::string, std::vector<unsigned char>> contents;

    void take(const std::string& name, const void* buffer, size_t bytes) {
        addresses[name] = buffer;
        const auto* begin = static_cast<const unsigned char*>(buffer);
        contents[name].assign(begin, begin + bytes);
    }
    bool holds(const std::string& name, const void* buffer) const {
        return std::memcmp(contents.at(name).data(), buffer, contents.at(name).size()) == 0;
    }
};

Snapshot snapshot(ofxDepthCamera& camera) {
    Snapshot s;
    s.take("gray", camera.getGrayPixels(), W * H);
    s.take("depth", camera.getDepthPixels(), W * H * sizeof(unsigned short));
    s.take("color", camera.getColorPixels(), W * H * 3);
    s.take("users", camera.userPixels, W * H);
    camera.lock();
    for (const ofxDepthCamera_Player* player : camera.players) {
        s.take("mask of " + std::to_string(player->id), player->mask, W * H);
    }
    camera.unlock();
    return s;
}

// The virtual camera live, with people in view.
class CameraContract : public ::testing::Test {
protected:
    void SetUp() override {
        dir.writeConfig(readFile(PROJECT_DATA_DIR "/SamplesConfig.xml"));
        camera.setup();
        waitUntil([&] {
            camera.update();
            camera.lock();
            const bool people = !camera.players.empty();
            camera.unlock();
            return camera.frameReady && people;
        });
    }

    ScratchDir dir;
    TestCamera camera;
};

// Between updates the worker publishes several frames; none of them reaches the buffers until
// update(), which writes them in place.
TEST_F(CameraContract, BuffersKeepTheirAddressesAndChangeOnlyInUpdate) {
    const Snapshot first = snapshot(camera);
    int newFrames = 0;
    // Rounds until 25 of them have taken a new frame (a slower renderer needs more rounds).
    for (int round = 0; newFrames < 25; ++round) {
        const Snapshot before = snapshot(camera);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // about three camera frames
        const Snapshot after = snapshot(camera);
        for (const auto& [name, bytes] : before.contents) {
            if (after.contents.count(name)) {
                EXPECT_EQ(after.contents.at(name), bytes) << name << ", round " << round;
            }
        }
        camera.update();
        const Snapshot updated = snapshot(camera);
        for (const auto& [name, address] : updated.addresses) {
            // A player that came later has a mask of its own, kept as long as it lives.
            if (first.addresses.count(name)) {
                EXPECT_EQ(address, first.addresses.at(name)) << name << ", round " << round;
            }
        }
        newFrames += !updated.holds("depth", before.contents.at("depth").data());
    }
}

TEST_F(CameraContract, ColorImageIsTheFrameColourAfterUpdate) {
    int checked = 0;
    while (checked < 30) {
        const std::vector<unsigned short> depth(camera.depthPixels, camera.depthPixels + W * H);
        camera.update();
        if (std::equal(depth.begin(), depth.end(), camera.depthPixels)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;  // no new frame yet
        }
        ++checked;
        ASSERT_TRUE(camera.colorImage.isAllocated());
        EXPECT_EQ(std::memcmp(camera.colorImage.getPixels(), camera.colorPixels, W * H * 3), 0) << "frame " << checked;
    }
    EXPECT_TRUE(std::any_of(camera.colorPixels, camera.colorPixels + W * H * 3, [](unsigned char c) { return c != 0; }));
}

// Whether update() runs far more often than the camera's 30 frames a second or far less often,
// isFrameNew() is true exactly for the updates whose buffers now hold a frame they did not hold
// before (every frame of the room differs from the last: its noise moves), the frame number
// goes up by one with each of them and only with them, and the frame's times follow its way.
// Slow updates find several frames published meanwhile and take one; fast ones mostly none.
TEST_F(CameraContract, IsFrameNewOncePerFrameTaken) {
    for (int pauseMillis : {1, 100}) {
        SCOPED_TRACE("update() every " + std::to_string(pauseMillis) + " ms");
        int taken = 0, updates = 0;
        while (taken < 20) {
            const std::vector<unsigned short> before(camera.depthPixels, camera.depthPixels + W * H);
            const uint64_t number = camera.getFrameNumber();
            camera.update();
            ++updates;
            const bool changed = !std::equal(before.begin(), before.end(), camera.depthPixels);
            ASSERT_EQ(camera.isFrameNew(), changed) << "update " << updates;
            ASSERT_EQ(camera.getFrameNumber(), number + (changed ? 1 : 0)) << "update " << updates;
            if (changed) {
                ++taken;
                const ofxDepthCamera::FrameTimes& t = camera.getFrameTimes();
                EXPECT_LE(t.arrived, t.woke);
                EXPECT_LE(t.woke, t.updated);
                EXPECT_LE(t.updated, t.captured);
                EXPECT_LE(t.captured, t.published);
                EXPECT_LE(t.published, t.taken);
                EXPECT_LE(t.taken, std::chrono::steady_clock::now());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMillis));
        }
    }
}

TEST(CameraNewFrame, NoFrameBeforeTheFirstArrives) {
    ScratchDir dir;
    TestCamera camera;
    camera.update();  // not even started
    EXPECT_FALSE(camera.isFrameNew());
    EXPECT_EQ(camera.getFrameNumber(), 0u);
}

}  // namespace
