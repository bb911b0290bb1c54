/*
 * Gives the camera tests a scratch configuration and synthetic OpenNI recordings to play, so that
 * no device is needed. Both forms of writeRecording end in one routine, which creates mock depth
 * and image nodes, attaches a recorder to them and feeds it frame by frame. An OpenNI error
 * becomes a test failure plus a false return, which the caller must check. The rest redirects
 * standard output into a temporary file and polls for conditions that another thread brings about.
 */
#include "CameraTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <XnCppWrapper.h>
#include <XnPropNames.h>

namespace fs = std::filesystem;

namespace camtest {

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

ScratchDir::ScratchDir() {
    dir.makeFolder("data");
    dir.enter();
}

void ScratchDir::writeConfig(const std::string& xml) const { writeFile("data/SamplesConfig.xml", xml); }

void ScratchDir::writeFile(const std::string& relative, const std::string& content) const {
    dir.write(relative, content);
}

// The recording name goes into the attribute unescaped, so it must not contain quotes, ampersands
// or angle brackets. Speeds use the stream's default format: 1.0 is written as 1 and 0.0 as 0.
std::string recordingConfig(const std::string& recording, bool repeat, double playbackSpeed, bool userNode) {
    std::ostringstream xml;
    xml << "<OpenNI>\n"
        << "  <Log writeToConsole=\"false\" writeToFile=\"false\"><LogLevel value=\"3\"/></Log>\n"
        << "  <ProductionNodes>\n"
        << "    <Recording file=\"" << recording << "\" playbackSpeed=\"" << playbackSpeed
        << "\" repeat=\"" << (repeat ? "true" : "false") << "\"/>\n";
    if (userNode) xml << "    <Node type=\"User\"/>\n";
    xml << "  </ProductionNodes>\n</OpenNI>\n";
    return xml.str();
}

namespace {

// ADD_FAILURE records the failure but does not leave the function, so callers chain these calls
// with && to stop at the first step that fails.
bool ok(XnStatus status, const char* what) {
    if (status == XN_STATUS_OK) return true;
    ADD_FAILURE() << what << ": " << xnGetStatusString(status);
    return false;
}

// The recorder writes a map node's cropping and supported modes, so a mock node needs them.
bool setUpMapNode(xn::MapGenerator& node, int fps, int width, int height) {
    XnMapOutputMode mode = {static_cast<XnUInt32>(width), static_cast<XnUInt32>(height), static_cast<XnUInt32>(fps)};
    XnCropping cropping = {};
    return ok(node.SetIntProperty(XN_PROP_STATE_READY, 1), "ready state") &&
           ok(node.SetMapOutputMode(mode), "output mode") &&
           ok(node.SetGeneralProperty(XN_PROP_CROPPING, sizeof(cropping), &cropping), "cropping") &&
           ok(node.SetIntProperty(XN_PROP_SUPPORTED_MAP_OUTPUT_MODES_COUNT, 1), "mode count") &&
           ok(node.SetGeneralProperty(XN_PROP_SUPPORTED_MAP_OUTPUT_MODES, sizeof(mode), &mode), "modes");
}

}  // namespace

namespace {

// Asks frameAt for each index once, in ascending order, and is done with the returned reference
// before the next request, so a caller may hand back the same Frame every time.
bool writeFrames(const std::string& path, int count, int fps, bool withImage, bool compress, int width,
                 int height, const std::function<const Frame&(int)>& frameAt) {
    const XnUInt32 pixels = static_cast<XnUInt32>(width * height);
    xn::Context context;
    if (!ok(context.Init(), "init")) return false;
    xn::MockDepthGenerator depth;
    xn::MockImageGenerator image;
    xn::Recorder recorder;
    bool good = ok(context.CreateMockNode(XN_NODE_TYPE_DEPTH, "Depth1", depth), "mock depth") &&
                setUpMapNode(depth, fps, width, height);
    if (good) {
        // The user tracker projects centres of mass with the depth node's field of view.
        XnFieldOfView fov = {1.0144686707507438, 0.78980943449644714};
        good = ok(depth.SetGeneralProperty(XN_PROP_FIELD_OF_VIEW, sizeof(fov), &fov), "field of view") &&
               ok(depth.SetIntProperty(XN_PROP_DEVICE_MAX_DEPTH, 10000), "max depth");
    }
    if (good && withImage) {
        good = ok(context.CreateMockNode(XN_NODE_TYPE_IMAGE, "Image1", image), "mock image") &&
               setUpMapNode(image, fps, width, height) && ok(image.SetPixelFormat(XN_PIXEL_FORMAT_RGB24), "pixel format");
    }
    // JPEG changes colours slightly, so a test that compares exact colours needs the uncompressed
    // form.
    const XnCodecID depthCodec = compress ? XN_CODEC_16Z_EMB_TABLES : XN_CODEC_UNCOMPRESSED;
    const XnCodecID imageCodec = compress ? XN_CODEC_JPEG : XN_CODEC_UNCOMPRESSED;
    good = good && ok(recorder.Create(context, "oni"), "recorder") &&
           ok(recorder.SetDestination(XN_RECORD_MEDIUM_FILE, path.c_str()), "destination") &&
           (!withImage || ok(recorder.AddNodeToRecording(image, imageCodec), "record image")) &&
           ok(recorder.AddNodeToRecording(depth, depthCodec), "record depth");
    for (int i = 0; good && i < count; ++i) {
        const Frame& frame = frameAt(i);
        const XnUInt32 frameId = static_cast<XnUInt32>(i + 1);
        // Multiplying before dividing keeps rounding from adding up: at 30 fps the first three
        // frames get 33333, 66666 and 100000. The ull suffix matters because a 32-bit product
        // would overflow from frame 4295 on.
        const XnUInt64 timestamp = frameId * 1000000ull / fps;  // microseconds
        // The recorder writes each node whose data is new; recording image frame N on its
        // own before depth frame N puts it first in the file, so the wait for depth frame N
        // has read image frame N too.
        if (withImage) {
            good = ok(image.SetData(frameId, timestamp, pixels * 3, frame.rgb.data()), "image frame") &&
                   ok(recorder.Record(), "record image");
        }
        good = good && ok(depth.SetData(frameId, timestamp, pixels * sizeof(uint16_t), frame.depth.data()),
                          "depth frame") &&
               ok(recorder.Record(), "record depth");
    }
    // Reached after a failed step too, since failures above only skip the remaining work. The
    // recorder goes before the nodes it records, and the context last.
    recorder.Release();
    image.Release();
    depth.Release();
    context.Release();
    return good;
}

}  // namespace

bool writeRecording(const std::string& path, const std::vector<Frame>& frames, int fps, bool withImage,
                    int width, int height) {
    return writeFrames(path, static_cast<int>(frames.size()), fps, withImage, false, width, height,
                       [&](int i) -> const Frame& { return frames[i]; });
}

// One Frame serves the whole recording, so whatever fill leaves untouched still holds the previous
// frame's pixels.
bool writeRecording(const std::string& path, int count, int fps, const std::function<void(int, Frame&)>& fill) {
    Frame frame;
    return writeFrames(path, count, fps, true, true, W, H, [&](int i) -> const Frame& {
        fill(i, frame);
        return frame;
    });
}

// Works on the descriptor, so output from C code and libraries is caught as well. The flush first
// sends earlier buffered text to the real output.
void StdoutCapture::start() {
    std::fflush(stdout);
    char pattern[] = "/tmp/snowscene-stdout-XXXXXX";
    const int fd = mkstemp(pattern);
    file = pattern;
    savedFd = dup(STDOUT_FILENO);
    dup2(fd, STDOUT_FILENO);
    close(fd);
}

// Needs a preceding start(). Flushing before the descriptor is restored puts text still in the
// buffer into the capture instead of on the console.
std::string StdoutCapture::stop() {
    std::fflush(stdout);
    dup2(savedFd, STDOUT_FILENO);
    close(savedFd);
    savedFd = -1;
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    std::remove(file.c_str());
    return text.str();
}

// The condition runs on the calling thread and is tested before the first sleep. If it depends on
// a worker that may end, it should also hold once that worker has stopped, or the loop never
// returns.
void waitUntil(const std::function<bool()>& done) {
    while (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

}  // namespace camtest
