// The camera wrapper with an OpenNI 2 camera: our room's OpenNI 2 driver in a private copy of
// libOpenNI2's folder layout, bridged by our module, beside the stand-in OpenNI 1 camera
// (tests/openni/module/FakeSensorModule.cpp) and the virtual camera. Each can be unplugged
// through its control file.
#include <OpenNI.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "CameraTestSupport.h"

namespace {

using namespace camtest;

// Both control files, one pair per process, named before any OpenNI library starts.
class ControlFiles : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("SNOWSCENE_STANDIN_CONTROL", folder.path("standin").c_str(), 1);
        setenv("SNOWSCENE_ONI2_CONTROL", folder.path("openni2").c_str(), 1);
    }

private:
    TempFolder folder{"snowscene-oni2-camera"};
};
const auto* const kControls = ::testing::AddGlobalTestEnvironment(new ControlFiles);

void tell(const char* variable, const char* word) { std::ofstream(std::getenv(variable)) << word << "\n"; }
void standin(const char* word) { tell("SNOWSCENE_STANDIN_CONTROL", word); }
void openni2(const char* word) { tell("SNOWSCENE_ONI2_CONTROL", word); }

size_t playerCount(ofxDepthCamera& camera) {
    camera.lock();
    const size_t count = camera.players.size();
    camera.unlock();
    return count;
}

void updateUntil(ofxDepthCamera& camera, const std::function<bool()>& done) {
    waitUntil([&] {
        camera.update();
        return done();
    });
}

class OpenNI2Camera : public ::testing::Test {
protected:
    void SetUp() override {
        standin("");
        openni2("");
        dir = std::make_unique<ScratchDir>();
        dir->writeConfig(readFile(PROJECT_DATA_DIR "/SamplesConfig.xml"));
    }
    void TearDown() override { dir.reset(); }

    std::unique_ptr<TestCamera> start(const CameraChoice& choice) {
        auto camera = std::make_unique<TestCamera>();
        camera->setCameraChoice(choice);
        camera->setup();
        return camera;
    }
    std::unique_ptr<TestCamera> start(CameraKind kind) {
        CameraChoice choice;
        choice.kind = kind;
        return start(choice);
    }

    std::unique_ptr<ScratchDir> dir;
};

// auto: an OpenNI 1 camera first, then an OpenNI 2 camera, then the virtual room; real: either
// kind of camera. The first frame names the camera, once.
TEST_F(OpenNI2Camera, ChoiceOrderAndTheCameraLine) {
    struct Case {
        CameraKind kind;
        const char* standin;
        const char* openni2;
        const char* line;
    };
    const Case cases[] = {
        {CameraKind::Auto, "", "", "Camera opened: PrimeSense/SensorV2\n"},
        {CameraKind::Auto, "absent", "", "Camera opened: Snowscene/Virtual room\n"},
        {CameraKind::Auto, "absent", "absent", "Camera opened: Snowscene/Snowscene virtual camera (no hardware)\n"},
        {CameraKind::Real, "absent", "", "Camera opened: Snowscene/Virtual room\n"},
        {CameraKind::Real, "", "", "Camera opened: PrimeSense/SensorV2\n"},
        {CameraKind::Virtual, "", "", "Camera opened: Snowscene/Snowscene virtual camera (no hardware)\n"},
    };
    for (const Case& c : cases) {
        standin(c.standin);
        openni2(c.openni2);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // OpenNI 2's hot-plug sees it
        StdoutCapture capture;
        capture.start();
        auto camera = start(c.kind);
        updateUntil(*camera, [&] { return camera->frameReady.load(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // more frames: the line comes once
        camera.reset();
        EXPECT_EQ(capture.stop(), c.line) << c.standin << "/" << c.openni2;
    }
}

// Unplugged: people gone, the warm-up notice back; plugged in again: the camera and its people
// come back by themselves.
TEST_F(OpenNI2Camera, UnpluggedAndBackWithoutRestart) {
    standin("absent");
    StdoutCapture capture;
    capture.start();
    auto camera = start(CameraKind::Real);
    updateUntil(*camera, [&] { return camera->frameReady && playerCount(*camera) > 0; });
    EXPECT_STREQ(camera->depthGenerator.GetInfo().GetDescription().strVendor, "OpenNI2");

    openni2("absent");
    updateUntil(*camera, [&] { return !camera->frameReady; });
    camera->update();
    EXPECT_EQ(playerCount(*camera), 0u);
    EXPECT_TRUE(std::all_of(camera->userPixels, camera->userPixels + W * H, [](unsigned char u) { return u == 0; }));

    openni2("");
    updateUntil(*camera, [&] { return camera->frameReady && playerCount(*camera) > 0; });
    camera.reset();
    EXPECT_EQ(capture.stop(),
              "Camera opened: Snowscene/Virtual room\n"
              "UpdateData failed: A timeout has occurred when waiting for new data!\n"
              "Camera lost: trying to reopen it every 3 s\n"
              "Camera reopened: Snowscene/Virtual room\n");
}

// --camera FILE.oni with a recording made by OpenNI 2's recorder from the room's device: it
// plays and loops; one in 100 um units is refused with a line.
TEST_F(OpenNI2Camera, PlaysOpenNI2Recordings) {
    struct Case {
        const char* depth;
        bool plays;
    };
    // Started once for the test: libOpenNI2 crashed when started again after a full shutdown
    // that followed a recording (seen in oniInitialize).
    ASSERT_EQ(openni::OpenNI::initialize(), openni::STATUS_OK);
    for (const Case c : {Case{"640x480", true}, Case{"640x480/100um", false}}) {
        setenv("SNOWSCENE_ONI2_DEPTH", c.depth, 1);
        const std::string path = dir->path() + "/room2.oni";
        constexpr int kFrames = 30;
        {
            openni::Device device;
            ASSERT_EQ(device.open("snowscene://virtual-room"), openni::STATUS_OK);
            openni::VideoStream depth, color;
            ASSERT_EQ(depth.create(device, openni::SENSOR_DEPTH), openni::STATUS_OK);
            ASSERT_EQ(color.create(device, openni::SENSOR_COLOR), openni::STATUS_OK);
            openni::Recorder recorder;
            ASSERT_EQ(recorder.create(path.c_str()), openni::STATUS_OK);
            ASSERT_EQ(recorder.attach(depth, true), openni::STATUS_OK);
            ASSERT_EQ(recorder.attach(color, true), openni::STATUS_OK);
            depth.start();
            color.start();
            recorder.start();
            for (int n = 0; n < kFrames; ++n) {
                openni::VideoStream* streams[] = {&depth};
                int ready = 0;
                ASSERT_EQ(openni::OpenNI::waitForAnyStream(streams, 1, &ready, 2000), openni::STATUS_OK);
                openni::VideoFrameRef frame;
                depth.readFrame(&frame);
            }
            recorder.stop();
            recorder.destroy();
            depth.stop();
            color.stop();
            depth.destroy();
            color.destroy();
            device.close();
        }
        unsetenv("SNOWSCENE_ONI2_DEPTH");

        CameraChoice choice;
        std::string error;
        ASSERT_TRUE(CameraChoice::parse(path, choice, error)) << error;
        StdoutCapture capture;
        capture.start();
        auto camera = start(choice);
        if (c.plays) {
            updateUntil(*camera, [&] {
                return camera->frameReady && std::any_of(camera->depthPixels, camera->depthPixels + W * H,
                                                         [](unsigned short d) { return d != 0; });
            });
            // Past its end it goes on from the start: more frames than it holds, and no end line.
            std::this_thread::sleep_for(std::chrono::milliseconds(kFrames * 1000 / 30 + 1000));
            EXPECT_TRUE(camera->frameReady);
            camera.reset();
            EXPECT_EQ(capture.stop(), "Camera opened: OpenNI/Mock\n");
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            EXPECT_FALSE(camera->frameReady);
            camera.reset();
            const std::string out = capture.stop();
            EXPECT_EQ(out.rfind("Open failed: " + path + " holds depth in 100 um units", 0), 0u) << out;
        }
    }
    openni::OpenNI::shutdown();
}

}  // namespace
