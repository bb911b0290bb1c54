// The module's OpenNI 2 bridge end to end: our room's OpenNI 2 driver in a private copy of
// libOpenNI2's folder layout (LD_LIBRARY_PATH, see openni/OpenNITesting.cmake), the real
// libOpenNI2, our module in real OpenNI 1. The same device is opened directly through OpenNI 2
// beside the bridge, so every bridged map is checked against the frame the device gave.
#include <OpenNI.h>
#include <XnCppWrapper.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TempFolder.h"
#include "VirtualRoom.h"

namespace {

constexpr int W = 640, H = 480;
constexpr const char* kUri = "snowscene://virtual-room";

// The room's device opened through OpenNI 2 itself; its newest frames kept by timestamp.
class DirectStream : public openni::VideoStream::NewFrameListener {
public:
    explicit DirectStream(openni::SensorType sensor) {
        EXPECT_EQ(openni::OpenNI::initialize(), openni::STATUS_OK);
        EXPECT_EQ(device.open(kUri), openni::STATUS_OK) << openni::OpenNI::getExtendedError();
        EXPECT_EQ(stream.create(device, sensor), openni::STATUS_OK);
        stream.addNewFrameListener(this);
        EXPECT_EQ(stream.start(), openni::STATUS_OK);
    }
    ~DirectStream() override {
        stream.removeNewFrameListener(this);
        stream.stop();
        stream.destroy();
        device.close();
        openni::OpenNI::shutdown();
    }
    void onNewFrame(openni::VideoStream& s) override {
        openni::VideoFrameRef frame;
        if (s.readFrame(&frame) != openni::STATUS_OK) return;
        const auto* bytes = static_cast<const uint8_t*>(frame.getData());
        std::lock_guard<std::mutex> guard(lock);
        frames[frame.getTimestamp()] = {bytes, bytes + frame.getDataSize()};
        mode = frame.getVideoMode();
        stride = frame.getStrideInBytes();
        if (frames.size() > 90) frames.erase(frames.begin());
    }
    openni::VideoMode lastMode() {
        std::lock_guard<std::mutex> guard(lock);
        return mode;
    }
    // The frame of that timestamp, waiting for it (seconds on a loaded machine); empty if it
    // never came.
    std::vector<uint8_t> frameAt(uint64_t timestamp) {
        for (int tries = 0; tries < 1000; ++tries) {
            {
                std::lock_guard<std::mutex> guard(lock);
                auto it = frames.find(timestamp);
                if (it != frames.end()) return it->second;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return {};
    }
    openni::Device device;
    openni::VideoStream stream;
    std::mutex lock;
    std::map<uint64_t, std::vector<uint8_t>> frames;
    openni::VideoMode mode;
    int stride = 0;
};

// The stated resampling, written out plainly: the largest scale that keeps the picture's shape,
// centred, nearest neighbour, padded with 0.
struct Placement {
    int x, y, width, height;
};
Placement place(int w, int h) {
    const double scale = std::min(double(W) / w, double(H) / h);
    const int cw = std::min(W, int(std::lround(w * scale))), ch = std::min(H, int(std::lround(h * scale)));
    return {(W - cw) / 2, (H - ch) / 2, cw, ch};
}
// Source pixel of output (x, y), or -1 where it is padding.
long sourceOf(int x, int y, int w, int h, bool mirror) {
    const Placement p = place(w, h);
    if (mirror) x = W - 1 - x;
    if (x < p.x || x >= p.x + p.width || y < p.y || y >= p.y + p.height) return -1;
    const long sx = long(x - p.x) * w / p.width, sy = long(y - p.y) * h / p.height;
    return sy * w + sx;
}

// Our module's nodes of the room's OpenNI 2 device in an OpenNI 1 context.
// The driver's control file, one per process (tests run side by side), named before libOpenNI2
// starts the driver.
class ControlFile : public ::testing::Environment {
public:
    void SetUp() override { setenv("SNOWSCENE_ONI2_CONTROL", folder.path("control").c_str(), 1); }

private:
    TempFolder folder{"snowscene-oni2-control"};
};
const auto* const kControl = ::testing::AddGlobalTestEnvironment(new ControlFile);

// Every test starts with the device plugged in.
void plugIn() { std::ofstream(std::getenv("SNOWSCENE_ONI2_CONTROL")) << "\n"; }

class Bridged : public ::testing::Test {
protected:
    void SetUp() override { plugIn(); }
    void TearDown() override {
        user.Release();
        image.Release();
        depth.Release();
        context.Release();
        unsetenv("SNOWSCENE_ONI2_DEPTH");
        unsetenv("SNOWSCENE_ONI2_COLOR");
    }
    void openDepth(bool withImage = false) {
        ASSERT_EQ(context.Init(), XN_STATUS_OK);
        xn::Query query;
        query.SetVendor("OpenNI2");
        XnStatus status = context.CreateAnyProductionTree(XN_NODE_TYPE_DEPTH, &query, depth);
        ASSERT_EQ(status, XN_STATUS_OK) << xnGetStatusString(status);
        if (withImage) {
            status = context.CreateAnyProductionTree(XN_NODE_TYPE_IMAGE, &query, image);
            ASSERT_EQ(status, XN_STATUS_OK) << xnGetStatusString(status);
        }
        ASSERT_EQ(context.StartGeneratingAll(), XN_STATUS_OK);
    }
    xn::Context context;
    xn::DepthGenerator depth;
    xn::ImageGenerator image;
    xn::UserGenerator user;
};

TEST_F(Bridged, DeviceNodeCarriesTheDevicesIdentification) {
    ASSERT_EQ(context.Init(), XN_STATUS_OK);
    xn::Query query;
    query.SetVendor("OpenNI2");
    xn::Device device;
    ASSERT_EQ(context.CreateAnyProductionTree(XN_NODE_TYPE_DEVICE, &query, device), XN_STATUS_OK);
    ASSERT_TRUE(device.IsCapabilitySupported(XN_CAPABILITY_DEVICE_IDENTIFICATION));
    char text[256];
    XnUInt32 size = sizeof(text);
    ASSERT_EQ(device.GetIdentificationCap().GetDeviceName(text, size), XN_STATUS_OK);
    EXPECT_STREQ(text, "Virtual room");
    size = sizeof(text);
    ASSERT_EQ(device.GetIdentificationCap().GetVendorSpecificData(text, size), XN_STATUS_OK);
    EXPECT_STREQ(text, "Snowscene");
    size = sizeof(text);
    ASSERT_EQ(device.GetIdentificationCap().GetSerialNumber(text, size), XN_STATUS_OK);
    EXPECT_STREQ(text, "SNOWSCENE-ROOM-2");
    EXPECT_STREQ(device.GetInfo().GetCreationInfo(), kUri);
}

// Depth as the device gives it in several sizes and units: the bridged map is always 640x480 mm,
// the device's picture in it undistorted, and the field of view follows the padding.
TEST_F(Bridged, DepthMapIsTheDevicesFrameResampledAtEverySize) {
    struct Case {
        const char* setting;
        int width, height;
    };
    for (const Case c : {Case{"640x480", 640, 480}, Case{"512x424/100um", 512, 424}, Case{"640x400", 640, 400},
                         Case{"1280x800/100um", 1280, 800}, Case{"320x240", 320, 240}}) {
        SCOPED_TRACE(c.setting);
        setenv("SNOWSCENE_ONI2_DEPTH", c.setting, 1);  // read when the device opens
        DirectStream direct(openni::SENSOR_DEPTH);
        openDepth();
        XnMapOutputMode mode{};
        ASSERT_EQ(depth.GetMapOutputMode(mode), XN_STATUS_OK);
        EXPECT_EQ(mode.nXRes, 640u);
        EXPECT_EQ(mode.nYRes, 480u);
        EXPECT_EQ(mode.nFPS, 30u);
        const bool tenths = std::string(c.setting).find("100um") != std::string::npos;

        for (int n = 0; n < 3; ++n) {
            ASSERT_EQ(context.WaitOneUpdateAll(depth), XN_STATUS_OK);
            xn::DepthMetaData md;
            depth.GetMetaData(md);
            ASSERT_EQ(md.XRes(), 640u);
            const std::vector<uint8_t> raw = direct.frameAt(md.Timestamp());
            ASSERT_FALSE(raw.empty()) << "no device frame with timestamp " << md.Timestamp();
            ASSERT_EQ(direct.lastMode().getResolutionX(), c.width);
            ASSERT_EQ(direct.lastMode().getResolutionY(), c.height);
            const auto* source = reinterpret_cast<const uint16_t*>(raw.data());
            int wrong = 0, readings = 0;
            for (int y = 0; y < H; ++y) {
                for (int x = 0; x < W; ++x) {
                    const long i = sourceOf(x, y, c.width, c.height, false);
                    const int expected = i < 0 ? 0 : tenths ? (source[i] + 5) / 10 : source[i];
                    wrong += md(x, y) != expected;
                    readings += md(x, y) != 0;
                }
            }
            EXPECT_EQ(wrong, 0);
            EXPECT_GT(readings, W * H / 3);
        }

        // The picture keeps its shape: the same focal length across and down, the device's scaled.
        XnFieldOfView fov{};
        depth.GetFieldOfView(fov);
        const double focalX = W / (2 * std::tan(fov.fHFOV / 2)), focalY = H / (2 * std::tan(fov.fVFOV / 2));
        EXPECT_NEAR(focalX / focalY, 1.0, 0.01);
        const Placement p = place(c.width, c.height);
        const double deviceFocal = c.width / (2 * std::tan(direct.stream.getHorizontalFieldOfView() / 2));
        EXPECT_NEAR(focalX, deviceFocal * p.width / c.width, 1.0);
        depth.Release();
        context.Release();
    }
}

TEST_F(Bridged, ImageEqualsTheDevicesColour) {
    DirectStream direct(openni::SENSOR_COLOR);
    openDepth(true);
    EXPECT_EQ(image.GetPixelFormat(), XN_PIXEL_FORMAT_RGB24);
    for (int n = 0; n < 3; ++n) {
        ASSERT_EQ(context.WaitOneUpdateAll(image), XN_STATUS_OK);
        xn::ImageMetaData md;
        image.GetMetaData(md);
        const std::vector<uint8_t> raw = direct.frameAt(md.Timestamp());
        ASSERT_EQ(raw.size(), size_t(W * H * 3));
        EXPECT_EQ(std::vector<uint8_t>(md.Data(), md.Data() + W * H * 3), raw);
    }
}

TEST_F(Bridged, DeviceWithoutColourHasNoImageNode) {
    setenv("SNOWSCENE_ONI2_COLOR", "off", 1);
    openDepth();
    xn::Query query;
    query.SetVendor("OpenNI2");
    xn::NodeInfoList images;
    EXPECT_EQ(context.EnumerateProductionTrees(XN_NODE_TYPE_IMAGE, &query, images), XN_STATUS_NO_NODE_PRESENT);
    EXPECT_EQ(context.WaitOneUpdateAll(depth), XN_STATUS_OK);
}

// Mirroring goes to the device; the bridged map is the device's own picture flipped.
TEST_F(Bridged, MirrorFlipsTheDevicesPicture) {
    DirectStream direct(openni::SENSOR_DEPTH);
    openDepth();
    EXPECT_FALSE(depth.GetMirrorCap().IsMirrored());
    ASSERT_EQ(depth.GetMirrorCap().SetMirror(true), XN_STATUS_OK);
    EXPECT_TRUE(depth.GetMirrorCap().IsMirrored());
    // A frame converted before the change may still be waiting: look at a later one.
    for (int n = 0; n < 3; ++n) ASSERT_EQ(context.WaitOneUpdateAll(depth), XN_STATUS_OK);
    xn::DepthMetaData md;
    depth.GetMetaData(md);
    const std::vector<uint8_t> raw = direct.frameAt(md.Timestamp());
    ASSERT_FALSE(raw.empty());
    const auto* source = reinterpret_cast<const uint16_t*>(raw.data());
    int wrong = 0;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) wrong += md(x, y) != source[y * W + (W - 1 - x)];
    }
    EXPECT_EQ(wrong, 0);
}

// Our user node on the bridged depth finds the people of the room.
TEST_F(Bridged, UsersAreTrackedOnIt) {
    openDepth();
    ASSERT_EQ(user.Create(context), XN_STATUS_OK);
    ASSERT_EQ(context.StartGeneratingAll(), XN_STATUS_OK);
    // The frames the room needs until its first person is wholly in the picture, and a margin.
    const scene::VirtualRoom room;
    int firstPerson = 0;
    while (firstPerson < room.loopFrames()) {
        bool seen = false;
        for (const auto& person : room.people(firstPerson)) seen = seen || person.whollyVisible;
        if (seen) break;
        ++firstPerson;
    }
    int users = 0;
    for (int n = 0; n < firstPerson + 90 && users == 0; ++n) {
        ASSERT_EQ(context.WaitOneUpdateAll(depth), XN_STATUS_OK);
        users = user.GetNumberOfUsers();
    }
    EXPECT_GT(users, 0);
    xn::SceneMetaData scene;
    ASSERT_EQ(user.GetUserPixels(0, scene), XN_STATUS_OK);
    EXPECT_EQ(scene.FrameID(), depth.GetFrameID());
    EXPECT_EQ(scene.XRes(), 640u);
}

// Unplugged: frames stop and the device goes from the list; plugged in again: listed, and a new
// connection works without restarting anything.
TEST_F(Bridged, UnpluggedAndBack) {
    const char* control = std::getenv("SNOWSCENE_ONI2_CONTROL");
    auto tell = [control](const char* word) { std::ofstream(control) << word << "\n"; };
    tell("");
    openDepth();
    ASSERT_EQ(context.WaitOneUpdateAll(depth), XN_STATUS_OK);

    tell("absent");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the watcher looks every 100 ms
    ASSERT_EQ(context.WaitNoneUpdateAll(), XN_STATUS_OK);  // a frame from before may still wait
    EXPECT_EQ(context.WaitOneUpdateAll(depth), XN_STATUS_WAIT_DATA_TIMEOUT);
    depth.Release();
    context.Release();

    xn::Context second;
    ASSERT_EQ(second.Init(), XN_STATUS_OK);
    xn::Query query;
    query.SetVendor("OpenNI2");
    xn::NodeInfoList devices;
    EXPECT_EQ(second.EnumerateProductionTrees(XN_NODE_TYPE_DEVICE, &query, devices), XN_STATUS_NO_NODE_PRESENT);

    tell("");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    xn::DepthGenerator again;
    ASSERT_EQ(second.CreateAnyProductionTree(XN_NODE_TYPE_DEPTH, &query, again), XN_STATUS_OK);
    ASSERT_EQ(second.StartGeneratingAll(), XN_STATUS_OK);
    EXPECT_EQ(second.WaitOneUpdateAll(again), XN_STATUS_OK);
    EXPECT_NE(again.GetFrameID(), 0u);
    again.Release();
    second.Release();
}

// A device that is listed but does not open (held by another program, its USB device not open
// to the user): the driver gives no reason, and the bridge's lines still say why, after the colon.
TEST_F(Bridged, DeviceThatDoesNotOpenSaysWhy) {
    std::ofstream(std::getenv("SNOWSCENE_ONI2_CONTROL")) << "busy\n";
    ASSERT_EQ(context.Init(), XN_STATUS_OK);
    xn::Query query;
    query.SetVendor("OpenNI2");
    testing::internal::CaptureStderr();
    const XnStatus status = context.CreateAnyProductionTree(XN_NODE_TYPE_DEPTH, &query, depth);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(status, XN_STATUS_OK);
    const std::string notOpened = std::string(kUri) + " not opened: ";
    int lines = 0;
    std::istringstream in(said);
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find(notOpened);
        if (at == std::string::npos) continue;
        ++lines;
        EXPECT_EQ(line.substr(at + notOpened.size()), "no reason given by the driver (OpenNI 2 status 1: failed)")
            << line;
    }
    EXPECT_GT(lines, 0) << "said:\n" << said;
}

// A recording made by OpenNI 2's own recorder plays in OpenNI 1 (the camera wrapper's recording
// path): the frames the device gave, in a loop.
TEST(OpenNI2Recording, PlaysInOpenNI1AsRecordedAndLoops) {
    TempFolder folder("snowscene-oni2-recording");
    const std::string path = folder.path("room.oni");
    constexpr int kFrames = 12;
    plugIn();
    std::vector<std::vector<uint8_t>> recorded;
    {
        setenv("SNOWSCENE_ONI2_COLOR", "off", 1);
        DirectStream direct(openni::SENSOR_DEPTH);
        openni::Recorder recorder;
        ASSERT_EQ(recorder.create(path.c_str()), openni::STATUS_OK);
        ASSERT_EQ(recorder.attach(direct.stream), openni::STATUS_OK);
        {
            std::lock_guard<std::mutex> guard(direct.lock);
            direct.frames.clear();
        }
        ASSERT_EQ(recorder.start(), openni::STATUS_OK);
        for (int tries = 0; tries < 200; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::lock_guard<std::mutex> guard(direct.lock);
            if (direct.frames.size() >= kFrames + 2) break;
        }
        recorder.stop();
        recorder.destroy();
        // The recorder may have taken a frame whose callback to us is still on its way.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::lock_guard<std::mutex> guard(direct.lock);
        for (const auto& frame : direct.frames) recorded.push_back(frame.second);
        unsetenv("SNOWSCENE_ONI2_COLOR");
    }
    xn::Context context;
    ASSERT_EQ(context.Init(), XN_STATUS_OK);
    xn::Player player;
    ASSERT_EQ(context.OpenFileRecording(path.c_str(), player), XN_STATUS_OK);
    xn::DepthGenerator depth;
    ASSERT_EQ(context.FindExistingNode(XN_NODE_TYPE_DEPTH, depth), XN_STATUS_OK);
    XnUInt32 frames = 0;
    ASSERT_EQ(player.GetNumFrames(depth.GetName(), frames), XN_STATUS_OK);
    ASSERT_GE(frames, 2u);
    // Every played frame is one the device gave; past the end it starts again.
    std::vector<std::vector<uint16_t>> played;
    for (XnUInt32 n = 0; n < frames * 2; ++n) {
        ASSERT_EQ(context.WaitOneUpdateAll(depth), XN_STATUS_OK);
        xn::DepthMetaData md;
        depth.GetMetaData(md);
        ASSERT_EQ(md.XRes(), 640u);
        played.emplace_back(md.Data(), md.Data() + W * H);
        const auto* bytes = reinterpret_cast<const uint8_t*>(md.Data());
        const std::vector<uint8_t> asBytes(bytes, bytes + W * H * 2);
        bool known = false;
        for (const auto& frame : recorded) known = known || frame == asBytes;
        EXPECT_TRUE(known) << "played frame " << n << " is none the device gave";
    }
    EXPECT_EQ(played[0], played[frames]);
    depth.Release();
    player.Release();
    context.Release();
}

}  // namespace
