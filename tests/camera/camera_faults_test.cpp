// Camera faults through real OpenNI, with a stand-in real camera (tests/openni/
// FakeSensorModule.cpp: vendor PrimeSense, the virtual room's frames) registered beside our
// module and told through its control file to fail, lose its colour, stall or err.
//
// Times measured here (how long the wrapper takes to go away) are printed and recorded; the
// only limit is a generous one that tells a hang from a slow machine.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <thread>

#include "CameraTestSupport.h"

namespace {

using namespace camtest;
using Clock = std::chrono::steady_clock;

constexpr auto kHang = std::chrono::seconds(10);  // a destructor still running after this has hung

std::string vendorOf(xn::ProductionNode& node) { return node.GetInfo().GetDescription().strVendor; }

// Threads of this process with the given name (the virtual room's clock names its own).
int threadsNamed(const std::string& name) {
    int count = 0;
    DIR* tasks = opendir("/proc/self/task");
    while (dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        std::string comm = readFile(std::string("/proc/self/task/") + entry->d_name + "/comm");
        if (comm == name + "\n") ++count;
    }
    closedir(tasks);
    return count;
}

size_t playerCount(ofxDepthCamera& camera) {
    camera.lock();
    const size_t count = camera.players.size();
    camera.unlock();
    return count;
}

bool anyUserPixel(const ofxDepthCamera& camera) {
    return std::any_of(camera.userPixels, camera.userPixels + W * H, [](unsigned char u) { return u != 0; });
}

// Keeps calling update() as the scene would, until `done` holds.
void updateUntil(ofxDepthCamera& camera, const std::function<bool()>& done) {
    waitUntil([&] {
        camera.update();
        return done();
    });
}

// A scratch folder with the scene's own configuration file and the stand-in's control file.
class CameraFaults : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::make_unique<ScratchDir>();
        dir->writeConfig(readFile(PROJECT_DATA_DIR "/SamplesConfig.xml"));
        control = dir->path() + "/standin-control";
        tell("");
        setenv("SNOWSCENE_STANDIN_CONTROL", control.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("SNOWSCENE_STANDIN_CONTROL");
        dir.reset();
    }
    void tell(const std::string& words) { std::ofstream(control) << words << "\n"; }

    std::unique_ptr<TestCamera> start(CameraKind kind) {
        auto camera = std::make_unique<TestCamera>();
        CameraChoice choice;
        choice.kind = kind;
        camera->setCameraChoice(choice);
        camera->setup();
        return camera;
    }

    // Destroys the wrapper (as the program's exit does) and returns how long that took.
    double destroy(std::unique_ptr<TestCamera>& camera, const char* state) {
        const Clock::time_point begin = Clock::now();
        auto done = std::async(std::launch::async, [&] { camera.reset(); });
        const bool ended = done.wait_for(kHang) == std::future_status::ready;
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
        EXPECT_TRUE(ended) << "the wrapper still had not gone after " << kHang.count() << " s while " << state;
        if (!ended) std::abort();  // the destructor holds the camera: nothing sane is left to do
        RecordProperty(std::string("exit_ms_") + state, std::to_string(ms));
        std::fprintf(stderr, "exit while %s: %.0f ms\n", state, ms);
        return ms;
    }

    std::unique_ptr<ScratchDir> dir;
    std::string control;
};

// Listed but failing to open: in auto one line names it, and the virtual camera delivers.
TEST_F(CameraFaults, AutoUsesTheVirtualCameraWhenTheRealOneFailsToOpen) {
    tell("fail");
    StdoutCapture capture;
    capture.start();
    auto camera = start(CameraKind::Auto);
    updateUntil(*camera, [&] { return camera->frameReady.load(); });
    EXPECT_EQ(vendorOf(camera->depthGenerator), "Snowscene");
    EXPECT_EQ(vendorOf(camera->imageGenerator), "Snowscene");
    destroy(camera, "running");
    EXPECT_EQ(capture.stop(),
              "Camera failed to open: PrimeSense/SensorV2 (The device is not connected!); using the virtual camera\n"
              "Camera opened: Snowscene/Snowscene virtual camera (no hardware)\n");
}

// Asked for the virtual camera, the wrapper takes it even with a working real camera listed.
TEST_F(CameraFaults, VirtualIsTakenOverAWorkingRealCamera) {
    StdoutCapture capture;
    capture.start();
    auto camera = start(CameraKind::Virtual);
    updateUntil(*camera, [&] { return camera->frameReady.load(); });
    EXPECT_EQ(vendorOf(camera->depthGenerator), "Snowscene");
    EXPECT_EQ(vendorOf(camera->imageGenerator), "Snowscene");
    EXPECT_EQ(vendorOf(camera->userGenerator), "Snowscene");
    destroy(camera, "running");
    EXPECT_EQ(capture.stop(), "Camera opened: Snowscene/Snowscene virtual camera (no hardware)\n");
}

// In real, an open that fails is tried again, quietly, until the camera opens; the virtual room
// is never shown meanwhile.
TEST_F(CameraFaults, RealTriesAgainUntilTheCameraOpens) {
    for (const char* fault : {"fail", "absent"}) {
        tell(fault);
        StdoutCapture capture;
        capture.start();
        auto camera = start(CameraKind::Real);
        std::this_thread::sleep_for(std::chrono::milliseconds(4500));  // past one more try
        EXPECT_FALSE(camera->frameReady) << fault << ": no frame, not even the virtual room's";
        tell("");
        updateUntil(*camera, [&] { return camera->frameReady.load(); });
        EXPECT_EQ(vendorOf(camera->depthGenerator), "PrimeSense") << fault;
        tell(fault);
        destroy(camera, "running");
        const std::string problem = std::string(fault) == "fail"
                                        ? "No real camera could be opened: PrimeSense/SensorV2 (The device is not connected!)"
                                        : "No real camera found";
        EXPECT_EQ(capture.stop(), problem + "; trying again every 3 s\nCamera opened: PrimeSense/SensorV2\n") << fault;
    }
    // Waiting for the next try is a state the program may be closed in, too.
    tell("fail");
    auto camera = start(CameraKind::Real);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    destroy(camera, "retrying");
}

// Frames that stop, or updates that fail, lose the camera: one line each, nobody left on screen
// or in the user map, and people back without a restart once the camera is.
TEST_F(CameraFaults, LostCameraComesBackWithItsPeople) {
    struct Case {
        const char* fault;
        std::string line;
    };
    const Case cases[] = {
        {"stopped", "UpdateData failed: A timeout has occurred when waiting for new data!"},
        {"error", "UpdateData failed: The device is not connected!"},
    };
    for (const Case& c : cases) {
        tell("");
        StdoutCapture capture;
        capture.start();
        auto camera = start(CameraKind::Auto);
        updateUntil(*camera, [&] { return playerCount(*camera) > 0 && anyUserPixel(*camera); });

        tell(c.fault);
        updateUntil(*camera, [&] { return !camera->frameReady; });
        camera->update();
        EXPECT_EQ(playerCount(*camera), 0u) << c.fault;
        EXPECT_FALSE(anyUserPixel(*camera)) << c.fault;
        // Past a quiet try to reopen (three seconds on) that finds the camera still faulty.
        std::this_thread::sleep_for(std::chrono::milliseconds(5500));
        destroy(camera, c.fault == std::string("stopped") ? "lost_stopped" : "lost_error");
        EXPECT_EQ(capture.stop(), "Camera opened: PrimeSense/SensorV2\n" + c.line + "\nCamera lost: trying to reopen it every 3 s\n")
            << c.fault;

        // The same again, now with the camera coming back.
        tell("");
        capture.start();
        camera = start(CameraKind::Auto);
        updateUntil(*camera, [&] { return playerCount(*camera) > 0; });
        tell(c.fault);
        updateUntil(*camera, [&] { return !camera->frameReady; });
        tell("");
        updateUntil(*camera, [&] { return camera->frameReady && playerCount(*camera) > 0 && anyUserPixel(*camera); });
        EXPECT_EQ(vendorOf(camera->depthGenerator), "PrimeSense") << c.fault;
        destroy(camera, "running");
        EXPECT_EQ(capture.stop(),
                  "Camera opened: PrimeSense/SensorV2\n" + c.line +
                      "\nCamera lost: trying to reopen it every 3 s\nCamera reopened: PrimeSense/SensorV2\n")
            << c.fault;
    }
}

// A real camera without colour: no Image node from the virtual camera beside it, and the
// virtual room is not rendered; the wrapper runs on depth and users, colour black.
TEST_F(CameraFaults, DepthOnlyCameraGetsNoColourFromTheVirtualCamera) {
    tell("depth-only");
    StdoutCapture capture;
    capture.start();
    auto camera = start(CameraKind::Auto);
    updateUntil(*camera, [&] { return playerCount(*camera) > 0 && anyUserPixel(*camera); });
    EXPECT_EQ(vendorOf(camera->depthGenerator), "PrimeSense");
    EXPECT_FALSE(camera->imageGenerator.IsValid());
    XnNodeInfoList* images = nullptr;
    ASSERT_EQ(xnEnumerateExistingNodesByType(camera->context->GetUnderlyingObject(), XN_NODE_TYPE_IMAGE, &images),
              XN_STATUS_OK);
    EXPECT_FALSE(xnNodeInfoListIteratorIsValid(xnNodeInfoListGetFirst(images))) << "an Image node beside the depth";
    xnNodeInfoListFree(images);
    EXPECT_EQ(threadsNamed("vcam-clock"), 1) << "only the stand-in's own clock runs";
    EXPECT_TRUE(std::all_of(camera->colorPixels, camera->colorPixels + W * H * 3, [](unsigned char c) { return c == 0; }));
    EXPECT_TRUE(std::any_of(camera->grayPixels, camera->grayPixels + W * H, [](unsigned char g) { return g != 0; }));
    destroy(camera, "running");
    const std::string out = capture.stop();
    EXPECT_EQ(out.rfind("Find image generator failed: ", 0), 0u) << out;
    EXPECT_NE(out.find("\nCamera opened: PrimeSense/SensorV2\n"), std::string::npos) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;
}

}  // namespace
