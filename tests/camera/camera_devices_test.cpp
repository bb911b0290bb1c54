// Cameras chosen by their device source: two OpenNI 2 devices of our room's driver
// (SNOWSCENE_ROOM_DEVICES=2, set by ctest before libOpenNI2 starts) bridged by our module, beside
// the stand-in OpenNI 1 camera (tests/openni/module/FakeSensorModule.cpp, plugged in at
// 1d27/0600@1/7) and the virtual camera. Each room device can be unplugged alone ("absent-N").
#include <XnOpenNI.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "AttachedCameras.h"
#include "CameraSources.h"
#include "CameraTestSupport.h"

namespace {

using namespace camtest;

constexpr const char* kRoom = "snowscene://virtual-room";
constexpr const char* kRoom2 = "snowscene://virtual-room-2";
constexpr const char* kStandin = "1d27/0600@1/7";

class ControlFiles : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("SNOWSCENE_STANDIN_CONTROL", folder.path("standin").c_str(), 1);
        setenv("SNOWSCENE_ONI2_CONTROL", folder.path("openni2").c_str(), 1);
    }

private:
    TempFolder folder{"snowscene-camera-devices"};
};
const auto* const kControls = ::testing::AddGlobalTestEnvironment(new ControlFiles);

// Writes the room driver's control file, then gives OpenNI 2's hot-plug time to see it.
void openni2(const char* word) {
    std::ofstream(std::getenv("SNOWSCENE_ONI2_CONTROL")) << word << "\n";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

// The source and serial of the device a node of the wrapper's camera belongs to.
std::string sourceOf(const xn::ProductionNode& node) {
    return node.IsValid() ? ofxdepthcamera::deviceSource(xnGetNodeInfo(node.GetHandle())) : "";
}
std::string serialOf(const xn::ProductionNode& node) {
    XnNodeInfo* device = ofxdepthcamera::deviceTreeOf(xnGetNodeInfo(node.GetHandle()));
    if (!device || !xnNodeInfoGetRefHandle(device)) return "";
    XnNodeHandle handle = xnNodeInfoGetRefHandle(device);
    char serial[128] = {};
    XnUInt32 size = sizeof(serial);
    if (xnGetSerialNumber(handle, serial, &size) != XN_STATUS_OK) serial[0] = '\0';
    xnProductionNodeRelease(handle);
    return serial;
}

class ChosenDevice : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(std::getenv("SNOWSCENE_STANDIN_CONTROL")) << "\n";
        openni2("");
        dir = std::make_unique<ScratchDir>();
        dir->writeConfig(readFile(PROJECT_DATA_DIR "/SamplesConfig.xml"));
    }
    void TearDown() override { dir.reset(); }

    std::unique_ptr<TestCamera> start(const std::string& source) {
        CameraChoice choice;
        std::string error;
        EXPECT_TRUE(CameraChoice::parse(source, choice, error)) << error;
        auto camera = std::make_unique<TestCamera>();
        camera->setCameraChoice(choice);
        camera->setup();
        return camera;
    }

    std::unique_ptr<ScratchDir> dir;
};

void updateUntil(ofxDepthCamera& camera, const std::function<bool()>& done) {
    waitUntil([&] {
        camera.update();
        return done();
    });
}

// Updates for `duration`; false as soon as a frame arrives.
bool staysWithoutFrames(ofxDepthCamera& camera, std::chrono::milliseconds duration) {
    const auto until = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < until) {
        camera.update();
        if (camera.frameReady) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Whichever camera comes first in OpenNI's order, the chosen one opens, its colour with it.
TEST_F(ChosenDevice, OpensThatCameraAndItsOwnColour) {
    struct Case {
        const char* source;
        const char* name;
        const char* serial;
    };
    const Case cases[] = {
        {kRoom2, "Snowscene/Virtual room 2", "SNOWSCENE-ROOM-2-2"},
        {kRoom, "Snowscene/Virtual room", "SNOWSCENE-ROOM-2"},
        {kStandin, "PrimeSense/SensorV2", ""},
    };
    for (const Case& c : cases) {
        StdoutCapture capture;
        capture.start();
        auto camera = start(c.source);
        updateUntil(*camera, [&] { return camera->frameReady.load(); });
        EXPECT_EQ(sourceOf(camera->depthGenerator), c.source);
        EXPECT_EQ(sourceOf(camera->imageGenerator), c.source);
        EXPECT_EQ(serialOf(camera->depthGenerator), c.serial);
        EXPECT_EQ(camera->getCameraName(), c.name);
        camera.reset();
        EXPECT_EQ(capture.stop(), std::string("Camera opened: ") + c.name + "\n") << c.source;
    }
}

// A chosen camera that is not plugged in is waited for, and after a loss it is the one
// reopened, while the others stay attached and unused.
TEST_F(ChosenDevice, IsWaitedForAndNeverReplaced) {
    {
        StdoutCapture capture;
        capture.start();
        auto camera = start("snowscene://virtual-room-3");
        EXPECT_TRUE(staysWithoutFrames(*camera, std::chrono::milliseconds(3500)));  // past one reopening
        EXPECT_FALSE(camera->depthGenerator.IsValid());
        camera.reset();
        EXPECT_EQ(capture.stop(), "Camera snowscene://virtual-room-3 not attached; trying again every 3 s\n");
    }

    openni2("absent-2");
    StdoutCapture capture;
    capture.start();
    auto camera = start(kRoom2);
    EXPECT_TRUE(staysWithoutFrames(*camera, std::chrono::milliseconds(500)));
    openni2("");
    updateUntil(*camera, [&] { return camera->frameReady.load(); });
    EXPECT_EQ(sourceOf(camera->depthGenerator), kRoom2);

    openni2("absent-2");
    updateUntil(*camera, [&] { return !camera->frameReady; });
    EXPECT_TRUE(staysWithoutFrames(*camera, std::chrono::milliseconds(3500)));
    openni2("");
    updateUntil(*camera, [&] { return camera->frameReady.load(); });
    EXPECT_EQ(sourceOf(camera->depthGenerator), kRoom2);
    camera.reset();
    EXPECT_EQ(capture.stop(),
              "Camera snowscene://virtual-room-2 not attached; trying again every 3 s\n"
              "Camera opened: Snowscene/Virtual room 2\n"
              "UpdateData failed: A timeout has occurred when waiting for new data!\n"
              "Camera lost: trying to reopen it every 3 s\n"
              "Camera reopened: Snowscene/Virtual room 2\n");
}

// Attached but held by another program: its own line with the reason, and no other camera.
TEST_F(ChosenDevice, ThatWillNotOpenSaysWhyAndTakesNoOther) {
    struct Case {
        const char* source;
        const char* standin;
        const char* openni2;
        const char* line;
    };
    const Case cases[] = {
        {kRoom2, "", "busy", "Camera snowscene://virtual-room-2 could not be opened: OpenNI2/OpenNI2Depth ("},
        {kStandin, "fail", "", "Camera 1d27/0600@1/7 could not be opened: PrimeSense/SensorV2 ("},
    };
    for (const Case& c : cases) {
        std::ofstream(std::getenv("SNOWSCENE_STANDIN_CONTROL")) << c.standin << "\n";
        openni2(c.openni2);
        StdoutCapture capture;
        capture.start();
        auto camera = start(c.source);
        EXPECT_TRUE(staysWithoutFrames(*camera, std::chrono::milliseconds(1000))) << c.source;
        camera.reset();
        const std::string out = capture.stop();
        EXPECT_EQ(out.rfind(c.line, 0), 0u) << out;
        EXPECT_NE(out.find("); trying again every 3 s\n"), std::string::npos) << out;
    }
}

// Every camera once (the bridge's and the sensor module's, not the virtual one), with its own
// identification, and `all` as those cameras.
TEST_F(ChosenDevice, AttachedCamerasAndAll) {
    const std::vector<ofxdepthcamera::AttachedCamera> cameras = ofxdepthcamera::listCameras();
    std::string lines;
    for (const auto& camera : cameras) lines += ofxdepthcamera::describeCamera(camera) + "\n";
    EXPECT_EQ(lines,
              "snowscene://virtual-room  Snowscene/Virtual room  serial SNOWSCENE-ROOM-2\n"
              "snowscene://virtual-room-2  Snowscene/Virtual room 2  serial SNOWSCENE-ROOM-2-2\n"
              "1d27/0600@1/7  PrimeSense/SensorV2\n");

    CameraChoice all;
    all.kind = CameraKind::All;
    std::string sources;
    for (const CameraChoice& choice : ofxdepthcamera::expandAllCameras({all})) sources += choice.toString() + " ";
    EXPECT_EQ(sources, "snowscene://virtual-room snowscene://virtual-room-2 1d27/0600@1/7 ");
}

}  // namespace
