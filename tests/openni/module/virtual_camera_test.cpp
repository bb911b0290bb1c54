// The virtual camera as the scene sees it: a real OpenNI context made from a configuration file,
// with our module loaded from the private registry the test fixture made.
#include <XnCodecIDs.h>
#include <XnOpenNI.h>
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "VirtualRoom.h"

namespace {

constexpr int kPixels = scene::kWidth * scene::kHeight;

// Threads of this process with the given name (the virtual camera names its clock thread).
int threadsNamed(const std::string& name) {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.') continue;
            std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
            std::string threadName;
            std::getline(comm, threadName);
            count += threadName == name;
        }
        closedir(dir);
    }
    return count;
}

const std::string kClockThread = "vcam-clock";

class VirtualCamera : public ::testing::Test {
protected:
    void open(const std::string& file) {
        XnEnumerationErrors* errors = nullptr;
        ASSERT_EQ(xnEnumerationErrorsAllocate(&errors), XN_STATUS_OK);
        const XnStatus status = xnInitFromXmlFile(file.c_str(), &context, errors);
        char text[1024] = "";
        xnEnumerationErrorsToString(errors, text, sizeof text);
        xnEnumerationErrorsFree(errors);
        ASSERT_EQ(status, XN_STATUS_OK) << xnGetStatusString(status) << "\n" << text;
        ASSERT_EQ(xnFindExistingNodeByType(context, XN_NODE_TYPE_DEPTH, &depth), XN_STATUS_OK);
        ASSERT_EQ(xnFindExistingNodeByType(context, XN_NODE_TYPE_IMAGE, &image), XN_STATUS_OK);
    }
    void openCamera() { open(TEST_DATA_DIR "/CameraOnly.xml"); }

    void TearDown() override {
        if (context) xnShutdown(context);
    }

    XnStatus nextFrame() { return xnWaitOneUpdateAll(context, depth); }

    XnContext* context = nullptr;
    XnNodeHandle depth = nullptr;
    XnNodeHandle image = nullptr;
};

TEST_F(VirtualCamera, ConfigurationFileGivesOurDepthAndImageNodes) {
    openCamera();
    for (XnNodeHandle node : {depth, image}) {
        const XnProductionNodeDescription* description = xnNodeInfoGetDescription(xnGetNodeInfo(node));
        EXPECT_STREQ(description->strVendor, "Snowscene");
        XnMapOutputMode mode{};
        ASSERT_EQ(xnGetMapOutputMode(node, &mode), XN_STATUS_OK);
        EXPECT_EQ(mode.nXRes, 640u);
        EXPECT_EQ(mode.nYRes, 480u);
        EXPECT_EQ(mode.nFPS, 30u);
        EXPECT_TRUE(xnIsCapabilitySupported(node, XN_CAPABILITY_MIRROR));
        EXPECT_TRUE(xnIsGenerating(node));
    }
    EXPECT_EQ(xnGetPixelFormat(image), XN_PIXEL_FORMAT_RGB24);
    EXPECT_EQ(xnGetBytesPerPixel(image), 3u);
    EXPECT_EQ(xnGetDeviceMaxDepth(depth), scene::kMaxDepthMm);
    // Modes we cannot produce are refused rather than silently ignored.
    XnMapOutputMode large{1280, 1024, 30};
    EXPECT_NE(xnSetMapOutputMode(depth, &large), XN_STATUS_OK);
    EXPECT_NE(xnSetPixelFormat(image, XN_PIXEL_FORMAT_MJPEG), XN_STATUS_OK);
}

TEST_F(VirtualCamera, DefaultConfigurationDeclaresDepthImageAndUserAtFullSize) {
    // The user node comes from the tracker; here only what the file asks for is checked.
    XnEnumerationErrors* errors = nullptr;
    ASSERT_EQ(xnEnumerationErrorsAllocate(&errors), XN_STATUS_OK);
    const XnStatus status = xnInitFromXmlFile(PROJECT_DATA_DIR "/SamplesConfig.xml", &context, errors);
    xnEnumerationErrorsFree(errors);
    if (status == XN_STATUS_OK) {
        XnNodeHandle user = nullptr;
        EXPECT_EQ(xnFindExistingNodeByType(context, XN_NODE_TYPE_USER, &user), XN_STATUS_OK);
        ASSERT_EQ(xnFindExistingNodeByType(context, XN_NODE_TYPE_DEPTH, &depth), XN_STATUS_OK);
        ASSERT_EQ(xnFindExistingNodeByType(context, XN_NODE_TYPE_IMAGE, &image), XN_STATUS_OK);
        EXPECT_TRUE(xnIsMirrored(depth));
        EXPECT_TRUE(xnIsMirrored(image));
        EXPECT_EQ(xnGetPixelFormat(image), XN_PIXEL_FORMAT_RGB24);
        for (XnNodeHandle node : {depth, image}) {
            XnMapOutputMode mode{};
            ASSERT_EQ(xnGetMapOutputMode(node, &mode), XN_STATUS_OK);
            EXPECT_EQ(mode.nXRes, 640u);
            EXPECT_EQ(mode.nYRes, 480u);
        }
    } else {
        EXPECT_EQ(status, static_cast<XnStatus>(XN_STATUS_NO_NODE_PRESENT)) << xnGetStatusString(status);
        GTEST_SKIP() << "no User node in the registry yet";
    }
}

TEST_F(VirtualCamera, DepthAndImageCarryTheSameFrameIdAndTimestamp) {
    openCamera();
    XnUInt32 previous = 0;
    for (int i = 0; i < 15; ++i) {
        ASSERT_EQ(nextFrame(), XN_STATUS_OK);
        const XnUInt32 id = xnGetFrameID(depth);
        EXPECT_GT(id, previous);
        EXPECT_EQ(xnGetFrameID(image), id);
        EXPECT_EQ(xnGetTimestamp(image), xnGetTimestamp(depth));
        // Timestamps follow the clock's time on the 30 fps grid: a tick the machine was too
        // busy for is skipped, so they may run ahead of the frame count, never behind it.
        const XnUInt64 timestamp = xnGetTimestamp(depth);
        const XnUInt64 tick = (timestamp * 30 + 500000) / 1000000;
        EXPECT_EQ(timestamp, tick * 1000000 / 30);
        EXPECT_GE(tick, id);
        previous = id;
    }
}

// Loose bounds: the point is that frames keep coming at the camera's pace, not the exact rate.
TEST_F(VirtualCamera, FramesArriveAtAboutThirtyPerSecond) {
    openCamera();
    ASSERT_EQ(nextFrame(), XN_STATUS_OK);
    const XnUInt32 first = xnGetFrameID(depth);
    const auto start = std::chrono::steady_clock::now();
    int waits = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(2)) {
        ASSERT_EQ(nextFrame(), XN_STATUS_OK);
        ++waits;
    }
    const XnUInt32 frames = xnGetFrameID(depth) - first;
    // Never faster than the camera's 30 per second; slower only on a badly overloaded machine.
    EXPECT_GE(frames, 10u);
    EXPECT_LE(frames, 70u);
    EXPECT_LE(waits, static_cast<int>(frames));  // each wait returned a new frame
}

// The node's frame N is the virtual room's frame N-1, flipped when mirrored.
TEST_F(VirtualCamera, FramesAreTheRoomsAndMirrorFlipsThem) {
    openCamera();
    const scene::VirtualRoom room;
    std::vector<uint16_t> expectedDepth(kPixels);
    std::vector<uint8_t> expectedRgb(kPixels * 3);
    for (const bool mirror : {false, true, false}) {
        ASSERT_EQ(xnSetMirror(depth, mirror), XN_STATUS_OK);
        ASSERT_EQ(xnSetMirror(image, mirror), XN_STATUS_OK);
        EXPECT_EQ(xnIsMirrored(depth), mirror);
        ASSERT_EQ(nextFrame(), XN_STATUS_OK);
        ASSERT_EQ(nextFrame(), XN_STATUS_OK);  // the first may have been taken before the switch
        const XnUInt32 id = xnGetFrameID(depth);
        ASSERT_EQ(xnGetFrameID(image), id);
        room.render(static_cast<int>(id) - 1, expectedDepth.data(), expectedRgb.data(), nullptr);
        const XnDepthPixel* gotDepth = xnGetDepthMap(depth);
        const XnUInt8* gotRgb = xnGetImageMap(image);
        int depthMismatches = 0, rgbMismatches = 0;
        for (int y = 0; y < scene::kHeight; ++y) {
            for (int x = 0; x < scene::kWidth; ++x) {
                const int source = y * scene::kWidth + (mirror ? scene::kWidth - 1 - x : x);
                const int i = y * scene::kWidth + x;
                depthMismatches += gotDepth[i] != expectedDepth[source];
                rgbMismatches += std::memcmp(gotRgb + 3 * i, &expectedRgb[3 * source], 3) != 0;
            }
        }
        EXPECT_EQ(depthMismatches, 0) << "mirror " << mirror;
        EXPECT_EQ(rgbMismatches, 0) << "mirror " << mirror;
    }
}

TEST_F(VirtualCamera, FieldOfViewMatchesTheRoomsProjection) {
    openCamera();
    XnFieldOfView fov{};
    ASSERT_EQ(xnGetDepthFieldOfView(depth, &fov), XN_STATUS_OK);
    EXPECT_NEAR(fov.fHFOV, scene::VirtualRoom::horizontalFov(), 1e-9);
    EXPECT_NEAR(fov.fVFOV, scene::VirtualRoom::verticalFov(), 1e-9);
    EXPECT_NEAR(fov.fHFOV, 58.0 * M_PI / 180, 0.05);  // like the common structured-light cameras

    // OpenNI's conversion of a point 2 m ahead, 0.5 m right and 0.3 m up lands where we render it.
    const XnPoint3D world{500, 300, 2000};
    XnPoint3D projected{};
    ASSERT_EQ(xnConvertRealWorldToProjective(depth, 1, &world, &projected), XN_STATUS_OK);
    const double f = scene::VirtualRoom::focalLengthPixels();
    EXPECT_NEAR(projected.X, 320 + f * 500 / 2000, 0.5);
    EXPECT_NEAR(projected.Y, 240 - f * 300 / 2000, 0.5);
    EXPECT_NEAR(projected.Z, 2000, 1e-3);
}

TEST_F(VirtualCamera, WaitTimesOutWhenNoFramesCome) {
    openCamera();
    ASSERT_EQ(xnStopGeneratingAll(context), XN_STATUS_OK);
    EXPECT_FALSE(xnIsGenerating(depth));
    EXPECT_EQ(nextFrame(), static_cast<XnStatus>(XN_STATUS_WAIT_DATA_TIMEOUT));
    // Generating again brings frames back.
    ASSERT_EQ(xnStartGeneratingAll(context), XN_STATUS_OK);
    EXPECT_EQ(nextFrame(), XN_STATUS_OK);
}

// OpenNI destroys generating nodes without stopping them: nothing of ours may outlive that.
TEST_F(VirtualCamera, ShutdownLeavesNoThreadOfOursRunning) {
    for (int round = 0; round < 3; ++round) {
        openCamera();
        ASSERT_EQ(nextFrame(), XN_STATUS_OK);
        EXPECT_EQ(threadsNamed(kClockThread), 1);  // one clock for both nodes
        xnShutdown(context);
        context = nullptr;
        EXPECT_EQ(threadsNamed(kClockThread), 0) << "round " << round;
    }
}

TEST_F(VirtualCamera, ClockThreadRunsOnlyWhileANodeGenerates) {
    openCamera();
    ASSERT_EQ(xnStopGenerating(depth), XN_STATUS_OK);
    EXPECT_TRUE(xnIsGenerating(image));
    EXPECT_EQ(threadsNamed(kClockThread), 1);  // the image still wants frames
    ASSERT_EQ(xnStopGenerating(image), XN_STATUS_OK);
    EXPECT_EQ(threadsNamed(kClockThread), 0);
    ASSERT_EQ(xnStartGenerating(image), XN_STATUS_OK);
    EXPECT_EQ(threadsNamed(kClockThread), 1);
}

// Recorded with OpenNI's own recorder, the virtual camera plays back with its frames and its
// field of view, so recordings made from it serve as test input like a real camera's.
TEST_F(VirtualCamera, RecordingPlaysBackWithFramesAndFieldOfView) {
    const std::string file = ::testing::TempDir() + "virtual_camera.oni";
    openCamera();
    XnNodeHandle recorder = nullptr;
    ASSERT_EQ(xnCreateRecorder(context, "oni", &recorder), XN_STATUS_OK);
    ASSERT_EQ(xnSetRecorderDestination(recorder, XN_RECORD_MEDIUM_FILE, file.c_str()), XN_STATUS_OK);
    ASSERT_EQ(xnAddNodeToRecording(recorder, depth, XN_CODEC_16Z_EMB_TABLES), XN_STATUS_OK);
    ASSERT_EQ(xnAddNodeToRecording(recorder, image, XN_CODEC_JPEG), XN_STATUS_OK);
    std::vector<XnDepthPixel> firstDepth;
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(xnWaitAndUpdateAll(context), XN_STATUS_OK);
        if (i == 0) firstDepth.assign(xnGetDepthMap(depth), xnGetDepthMap(depth) + kPixels);
    }
    xnShutdown(context);
    context = nullptr;

    ASSERT_EQ(xnInit(&context), XN_STATUS_OK);
    XnNodeHandle player = nullptr;
    ASSERT_EQ(xnContextOpenFileRecordingEx(context, file.c_str(), &player), XN_STATUS_OK);
    ASSERT_EQ(xnFindExistingNodeByType(context, XN_NODE_TYPE_DEPTH, &depth), XN_STATUS_OK);
    XnUInt32 frames = 0;
    ASSERT_EQ(xnGetPlayerNumFrames(player, xnGetNodeName(depth), &frames), XN_STATUS_OK);
    EXPECT_EQ(frames, 10u);
    XnFieldOfView fov{};
    ASSERT_EQ(xnGetDepthFieldOfView(depth, &fov), XN_STATUS_OK);
    EXPECT_NEAR(fov.fHFOV, scene::VirtualRoom::horizontalFov(), 1e-6);
    ASSERT_EQ(nextFrame(), XN_STATUS_OK);
    EXPECT_TRUE(std::equal(firstDepth.begin(), firstDepth.end(), xnGetDepthMap(depth)));
    std::remove(file.c_str());
}

// An unattended program may end with the camera still running (a worker that gave up without
// shutting OpenNI down): the exit must still be clean.
TEST_F(VirtualCamera, ProcessExitsCleanlyWhileTheCameraRuns) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            openCamera();
            for (int i = 0; i < 5; ++i) nextFrame();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
