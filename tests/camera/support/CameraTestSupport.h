#pragma once
// What the camera tests share: a scratch working directory with its own
// data/SamplesConfig.xml, recordings written with OpenNI's mock nodes, console capture, and
// waiting on the wrapper's worker. The OpenNI registry comes from the test's environment.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "ofxDepthCamera.h"

namespace camtest {

constexpr int W = ofxDepthCamera::kWidth;
constexpr int H = ofxDepthCamera::kHeight;

// A fresh directory that is the working directory while the object lives.
class ScratchDir {
public:
    ScratchDir();

    const std::string& path() const { return dir.path(); }
    // Writes data/SamplesConfig.xml (relative to this directory).
    void writeConfig(const std::string& xml) const;
    void writeFile(const std::string& relative, const std::string& content) const;

private:
    TempFolder dir{"snowscene-camera"};
};

// The whole text of a file ("" when it cannot be read).
std::string readFile(const std::string& path);

// A configuration that plays `recording` (relative to the working directory) and, with
// userNode, asks for a User node on top of it.
std::string recordingConfig(const std::string& recording, bool repeat, double playbackSpeed, bool userNode);

struct Frame {
    std::vector<uint16_t> depth = std::vector<uint16_t>(W * H, 0);  // millimetres
    std::vector<uint8_t> rgb = std::vector<uint8_t>(W * H * 3, 0);
};

// Writes `frames` to an .oni file through OpenNI's recorder, at `fps` frames per second,
// uncompressed. Without withImage only a depth node is recorded. Maps of another size than
// 640 x 480 need frames of that size. Returns false (with a test failure) on error.
bool writeRecording(const std::string& path, const std::vector<Frame>& frames, int fps, bool withImage,
                    int width = W, int height = H);

// The same for `count` frames made one at a time by `fill`, compressed (lossless depth up to
// 10000 mm, JPEG colour), for long recordings.
bool writeRecording(const std::string& path, int count, int fps, const std::function<void(int, Frame&)>& fill);

// Captures what the process writes to standard output between start() and stop().
class StdoutCapture {
public:
    void start();
    std::string stop();

private:
    int savedFd = -1;
    std::string file;
};

// Polls until `done` holds. Tests carry no time limit of their own: ctest's timeout catches
// a hang.
void waitUntil(const std::function<bool()>& done);

// A wrapper whose players are plain debug players; `startWithoutUsers` starts the worker
// with user tracking off, for configurations without a user node.
class TestCamera : public ofxDepthCamera {
public:
    // The worker runs a virtual function of this object: it must end before the object stops
    // being a TestCamera (ofxDepthCamera's own destructor would stop it only after that).
    ~TestCamera() override { waitForThread(true); }
    void startWithoutUsers() { startThread(true, false); }
};

}  // namespace camtest
