// The open and the worker against real OpenNI when things go wrong: every run prints exactly
// its console lines, ends its worker and leaves the program running.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "CameraTestSupport.h"
#include "ofLog.h"

namespace {

using namespace camtest;

std::string statusText(XnStatus status) { return xnGetStatusString(status); }

const XnStatus kFileMissing = 0x20004;
const XnStatus kMalformedXml = 0x10014;
const XnStatus kNullInput = 0x10004;
const XnStatus kEndOfFile = 0x10020;
const XnStatus kNoNodePresent = 0x1001D;

// Runs a wrapper until its worker has ended by itself and returns what it printed.
std::string runUntilWorkerEnds(TestCamera& camera, bool trackUsers) {
    StdoutCapture capture;
    capture.start();
    if (trackUsers) {
        camera.setup();
    } else {
        camera.startWithoutUsers();
    }
    waitUntil([&] { return !camera.isThreadRunning(); });
    return capture.stop();
}

bool allZero(const unsigned char* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (p[i]) return false;
    return true;
}

void expectNothingHandedOver(TestCamera& camera) {
    EXPECT_FALSE(camera.frameReady);
    camera.update();
    EXPECT_TRUE(allZero(camera.userPixels, W * H));
    EXPECT_TRUE(allZero(camera.grayPixels, W * H));
    EXPECT_TRUE(allZero(reinterpret_cast<unsigned char*>(camera.depthPixels), W * H * 2));
    EXPECT_TRUE(camera.players.empty());
}

TEST(CameraOpenFailure, OpenFailuresThenFirstWaitFails) {
    struct Case {
        const char* name;
        const char* config;  // nullptr: no file at all
        std::string expected;
    };
    const Case cases[] = {
        {"no configuration file", nullptr,
         "Open failed: " + statusText(kFileMissing) + "\nUpdateData failed: " + statusText(kNullInput) + "\n"},
        {"malformed configuration", "<OpenNI><ProductionNodes><Node type=\"Depth\"></ProductionNodes>",
         "Open failed: " + statusText(kMalformedXml) + "\nUpdateData failed: " + statusText(kNullInput) + "\n"},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        if (c.config) dir.writeConfig(c.config);
        TestCamera camera;
        EXPECT_EQ(runUntilWorkerEnds(camera, true), c.expected) << c.name;
        expectNothingHandedOver(camera);
    }
}

// A User node no module can provide (the query names no vendor we have): the open reports the
// errors list on one line. OpenNI lists nothing when no module even tried, so the line ends
// with the status text.
TEST(CameraOpenFailure, UserNodeThatCannotBeCreated) {
    ScratchDir dir;
    dir.writeConfig(
        "<OpenNI><ProductionNodes><Node type=\"User\"><Query><Vendor>Nobody</Vendor></Query></Node>"
        "</ProductionNodes></OpenNI>");
    XnEnumerationErrors* empty = nullptr;
    xnEnumerationErrorsAllocate(&empty);
    char heading[1024];
    xnEnumerationErrorsToString(empty, heading, sizeof(heading));
    xnEnumerationErrorsFree(empty);
    std::replace(heading, heading + std::strlen(heading), '\n', ' ');

    TestCamera camera;
    EXPECT_EQ(runUntilWorkerEnds(camera, true), std::string(heading) + statusText(kNoNodePresent) + "\n" +
                                                   "UpdateData failed: " + statusText(kNullInput) + "\n");
    expectNothingHandedOver(camera);
}

// A configuration without a user node while tracking: the worker stops right after the open,
// and nothing ever reads the node that is missing. A missing image node says so on the way.
TEST(CameraOpenFailure, OpenStoppingPartWayEndsTheWorker) {
    struct Case {
        const char* name;
        bool withImage;
        std::string lines;  // the start of each line
    };
    const Case cases[] = {
        {"no user node while tracking", true, "Find user generator failed: "},
        {"no user and no image node", false, "Find image generator failed: |Find user generator failed: "},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        ASSERT_TRUE(writeRecording(dir.path() + "/short.oni", std::vector<Frame>(2), 30, c.withImage));
        dir.writeConfig(recordingConfig("short.oni", true, 1.0, false));
        TestCamera camera;
        const std::string out = runUntilWorkerEnds(camera, true);
        std::string starts;
        for (size_t line = 0; line < out.size(); line = out.find('\n', line) + 1) {
            if (!starts.empty()) starts += "|";
            starts += out.substr(line, out.find(':', line) + 2 - line);
        }
        EXPECT_EQ(starts, c.lines) << c.name << ": " << out;
        EXPECT_EQ(camera.context, nullptr) << c.name << ": the connection is closed";
        expectNothingHandedOver(camera);
    }
}

// A depth camera without colour: one line, then frames of depth alone, colour black.
TEST(CameraOpenFailure, DepthWithoutColourRunsOnDepthAlone) {
    ScratchDir dir;
    Frame frame = Frame();
    std::fill(frame.depth.begin(), frame.depth.end(), 1000);
    ASSERT_TRUE(writeRecording(dir.path() + "/depth.oni", {frame, frame}, 30, false));
    dir.writeConfig(recordingConfig("depth.oni", true, 1.0, false));
    TestCamera camera;
    StdoutCapture capture;
    capture.start();
    camera.startWithoutUsers();
    waitUntil([&] { return camera.frameReady.load(); });
    camera.update();
    const std::string out = capture.stop();
    EXPECT_EQ(out.rfind("Find image generator failed: ", 0), 0u) << out;
    EXPECT_NE(out.find("\nCamera opened: OpenNI/Mock\n"), std::string::npos) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;
    EXPECT_FALSE(camera.imageGenerator.IsValid());
    EXPECT_TRUE(camera.isThreadRunning());
    EXPECT_EQ(camera.depthPixels[W * H / 2], 1000);
    EXPECT_EQ(camera.grayPixels[W * H / 2], 224);
    EXPECT_TRUE(allZero(camera.colorPixels, W * H * 3));
}

// A configuration whose maps are not 640 x 480 would have update() read past OpenNI's
// buffers: the worker says so and ends before handing any frame over.
TEST(CameraOpenFailure, MapsOfAnotherSizeAreRefused) {
    ScratchDir dir;
    Frame small;
    small.depth.assign(320 * 240, 1000);
    small.rgb.assign(320 * 240 * 3, 9);
    ASSERT_TRUE(writeRecording(dir.path() + "/small.oni", {small, small}, 30, true, 320, 240));
    dir.writeConfig(recordingConfig("small.oni", true, 0.0, false));
    TestCamera camera;
    EXPECT_EQ(runUntilWorkerEnds(camera, false),
              "Frame format failed: depth 320x240, image 320x240 (format 1); need 640x480, RGB24\n");
    expectNothingHandedOver(camera);
}

Frame frameWithDepths(uint16_t base) {
    Frame frame;
    for (int i = 0; i < W * H; ++i) {
        frame.depth[i] = static_cast<uint16_t>(base + i % 97);
        frame.rgb[i * 3] = static_cast<uint8_t>(base);
        frame.rgb[i * 3 + 1] = static_cast<uint8_t>(i);
        frame.rgb[i * 3 + 2] = 7;
    }
    return frame;
}

// The end of a non-repeating recording is a failed wait: one line (after the line of its first
// frame), the worker ends with the lock free and the connection open, and update() goes on with
// the last frame.
TEST(CameraRecordingEnds, LastFrameStaysInUse) {
    ScratchDir dir;
    const std::vector<Frame> frames = {frameWithDepths(1000), frameWithDepths(2000), frameWithDepths(3000)};
    ASSERT_TRUE(writeRecording(dir.path() + "/ends.oni", frames, 30, true));
    dir.writeConfig(recordingConfig("ends.oni", false, 0.0, false));
    TestCamera camera;
    EXPECT_EQ(runUntilWorkerEnds(camera, false),
              "Camera opened: OpenNI/Mock\nUpdateData failed: " + statusText(kEndOfFile) + "\n");
    ASSERT_TRUE(camera.frameReady);
    for (int round = 0; round < 2; ++round) {
        camera.update();
        EXPECT_TRUE(std::equal(frames.back().depth.begin(), frames.back().depth.end(), camera.depthPixels));
        EXPECT_TRUE(std::equal(frames.back().rgb.begin(), frames.back().rgb.end(), camera.colorPixels));
    }
    EXPECT_TRUE(camera.lock());  // free: the worker let go before it ended
    camera.unlock();
}

// A recording named as the camera: played with a user node on top, whatever the configuration
// file says; a path that is not there is an open failure like a missing file.
TEST(CameraRecordingChosen, PlaysTheNamedRecording) {
    ScratchDir dir;
    ASSERT_TRUE(writeRecording(dir.path() + "/chosen.oni", {frameWithDepths(1500), frameWithDepths(1500)}, 30, true));
    dir.writeConfig("<OpenNI><ProductionNodes><Node type=\"User\"><Query><Vendor>Nobody</Vendor></Query></Node>"
                    "</ProductionNodes></OpenNI>");
    TestCamera camera;
    CameraChoice choice;
    std::string error;
    ASSERT_TRUE(CameraChoice::parse("chosen.oni", choice, error));
    camera.setCameraChoice(choice);
    StdoutCapture capture;
    capture.start();
    camera.setup();
    waitUntil([&] { return camera.frameReady.load(); });
    camera.update();
    EXPECT_EQ(capture.stop(), "Camera opened: OpenNI/Mock\n");
    EXPECT_TRUE(camera.userGenerator.IsValid());
    EXPECT_EQ(camera.depthPixels[0], 1500);

    TestCamera missing;
    ASSERT_TRUE(CameraChoice::parse("missing.oni", choice, error));
    missing.setCameraChoice(choice);
    const std::string out = runUntilWorkerEnds(missing, true);
    EXPECT_EQ(out.rfind("Open failed: ", 0), 0u) << out;
    expectNothingHandedOver(missing);
}

// Grey pictures of a recorded frame in both modes, including depths past the histogram's
// table, which read as no depth.
TEST(CameraRecordingEnds, GreyPicturesOfARecordedFrame) {
    ScratchDir dir;
    Frame frame;
    const uint16_t depths[] = {0, 1, 500, 8191, 8192, 8224, 8225, 9000, 9999, 10000, 12000, 65535};
    for (int i = 0; i < W * H; ++i) frame.depth[i] = depths[i % 12];
    ASSERT_TRUE(writeRecording(dir.path() + "/grey.oni", {frame}, 30, true));
    dir.writeConfig(recordingConfig("grey.oni", false, 0.0, false));
    TestCamera camera;
    runUntilWorkerEnds(camera, false);
    ASSERT_TRUE(camera.frameReady);

    camera.update();
    const uint8_t linear[] = {0, 255, 240, 1, 0, 0, 255, 231, 200, 200, 138, 8};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(camera.grayPixels[i], linear[i]) << "depth " << depths[i];

    // Histogram: 8 of the 12 depths are valid; each valid depth holds one twelfth of the frame.
    camera.useHistogram = true;
    camera.update();
    const uint8_t histogram[] = {0, 224, 192, 160, 128, 96, 64, 32, 0, 0, 0, 0};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(camera.grayPixels[i], histogram[i]) << "depth " << depths[i];
    EXPECT_TRUE(std::equal(camera.grayPixels, camera.grayPixels + W * H, camera.grayImage.getPixels()));
}

// update() before the first frame must not even touch the lock: here another thread holds
// it, so taking it would hang the test.
TEST(CameraBeforeFirstFrame, UpdateTakesNoLockAndChangesNothing) {
    ScratchDir dir;  // no configuration: the worker never delivers a frame
    TestCamera camera;
    std::atomic<bool> held{false}, release{false};
    std::thread holder([&] {
        camera.lock();
        held = true;
        waitUntil([&] { return release.load(); });
        camera.unlock();
    });
    waitUntil([&] { return held.load(); });
    expectNothingHandedOver(camera);
    release = true;
    holder.join();
}

// Destroying the wrapper while its worker waits for the next frame: the worker finishes that
// wait, sleeps, closes the connection and the destructor returns.
TEST(CameraShutdown, DestroyWhileWaitingForAFrame) {
    ScratchDir dir;
    // Four frames a second, played at their own pace: the worker spends most of its time
    // inside the wait.
    ASSERT_TRUE(writeRecording(dir.path() + "/slow.oni", std::vector<Frame>(3), 4, true));
    dir.writeConfig(recordingConfig("slow.oni", true, 1.0, false));
    const int level = ofGetLogLevel();
    ofSetLogLevel(OF_LOG_VERBOSE);
    StdoutCapture capture;
    capture.start();
    auto camera = std::make_unique<TestCamera>();
    camera->startWithoutUsers();
    waitUntil([&] { return camera->frameReady.load(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(60));  // past the 20 ms sleep
    ASSERT_TRUE(camera->isThreadRunning());
    const auto start = std::chrono::steady_clock::now();
    camera.reset();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    RecordProperty("destructor_ms", std::to_string(took.count()));  // a figure, not a limit
    const std::string out = capture.stop();
    ofSetLogLevel(level);
    EXPECT_EQ(out,
              "OF_VERBOSE: Creating ofxDepthCamera.\n"
              "Camera opened: OpenNI/Mock\n"
              "OF_VERBOSE: ofxDepthCamera: Connection closed\n");
}

// The handlers' list rules, called as the camera's events call them.
TEST(CameraPlayers, NewAndLostUsers) {
    TestCamera camera;
    auto ids = [&] {
        std::vector<uint32_t> v;
        for (const ofxDepthCamera_Player* p : camera.players) v.push_back(p->id);
        return v;
    };
    camera.newUser(3);
    camera.newUser(1);
    camera.newUser(3);  // reported twice: two players
    camera.newUser(2);
    EXPECT_EQ(ids(), (std::vector<uint32_t>{3, 1, 3, 2}));
    EXPECT_EQ(camera.players[1]->userPixels, camera.userPixels);
    EXPECT_EQ(camera.players[1]->width, W);
    EXPECT_EQ(camera.players[1]->height, H);
    EXPECT_FALSE(camera.players[1]->found);
    camera.lostUser(7);  // nobody: nothing changes
    EXPECT_EQ(ids(), (std::vector<uint32_t>{3, 1, 3, 2}));
    camera.lostUser(3);  // both go, the others keep their order
    EXPECT_EQ(ids(), (std::vector<uint32_t>{1, 2}));
}

// Without setup() there is no worker to wait for.
TEST(CameraShutdown, DestroyWithoutSetup) {
    TestCamera camera;
    EXPECT_FALSE(camera.isThreadRunning());
}

}  // namespace
