#pragma once
// The connection to one camera: the OpenNI context, the nodes of the camera now open, and which
// camera that is. Only the capture thread calls its operations. The wrapper derives from it, so
// that its callers read these fields as the wrapper's own (camera.context, camera.userGenerator).
//
// Which camera: OpenNI's open from a configuration file takes the first candidate of each node
// type and fails as a whole when that one cannot be created, so the connection creates the
// camera's Depth node (and an Image node of the same device, when it has one) itself, then runs
// the configuration file on that context: the file's <Node> elements take the nodes that exist
// and set their modes and mirroring, and the file adds the User node. An Image node of another
// device than the depth's is let go: colour then stays black.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <XnCppWrapper.h>
#include <XnFPSCalculator.h>

#include "CameraChoice.h"

namespace ofxdepthcamera {

// Every map the wrapper takes from a camera and hands over: 640 x 480, row-major, top row first.
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kPixels = kWidth * kHeight;

class CameraConnection {
public:
    CameraConnection();
    ~CameraConnection();
    CameraConnection(const CameraConnection&) = delete;
    CameraConnection& operator=(const CameraConnection&) = delete;

    xn::Context* context = nullptr;         // kept for every connection; its handle is null until opened
    XnEnumerationErrors* errors = nullptr;  // why configured nodes could not be made
    XnStatus status = XN_STATUS_OK;         // last OpenNI result of the open or the capture
    XnFPSData fps = nullptr;
    xn::DepthGenerator depthGenerator;
    xn::ImageGenerator imageGenerator;
    xn::UserGenerator userGenerator;
    xn::ImageMetaData imageMetaData;             // these three point into OpenNI's buffers, which
    xn::DepthMetaData depthMetaData;             // OpenNI rewrites only when the capture thread
    xn::SceneMetaData sceneMetaData;             // updates the nodes
    const XnDepthPixel* newDepthData = nullptr;  // the frame the nodes hold; null between connections
    const XnUInt8* newColorData = nullptr;       // null without a colour stream

    // Whether the open camera's pictures come mirrored (the configuration file's GlobalMirror, or
    // a recording made so); false before the first connection. Any thread.
    bool isPictureMirrored() const { return pictureMirrored_.load(); }

protected:
    enum class Opened { Yes, CameraUnavailable, Failed };
    using Clock = std::chrono::steady_clock;

    // Handlers of the user node's new-user and lost-user events, and what they are given with
    // each event (the wrapper the camera's users belong to).
    struct UserHandlers {
        XnUserHandler newUser = nullptr;
        XnUserHandler lostUser = nullptr;
        void* cookie = nullptr;
    };

    // Before the first open: which depth source, and the OpenNI configuration file.
    CameraChoice cameraChoice_;
    std::string configPath_ = "data/SamplesConfig.xml";

    // Opens the chosen camera's nodes, and the user node when users are tracked. With `announce`
    // every failure gets its console line; a reopening tries quietly. CameraUnavailable: no real
    // camera opened where only a real one will do, or the chosen device did not (openProblem()
    // says why).
    Opened openConnection(bool trackUsers, const UserHandlers& handlers, bool announce);
    // Reads where the frame the nodes now hold lies. False, with a line, for maps other than
    // 640 x 480 (and RGB colour).
    bool fetchFrame(bool trackUsers);
    // Sleeps until the depth node's new-data event, at most `slice`: the time the event came, or
    // Clock::time_point::max() without one. For live cameras only.
    Clock::time_point waitForNewData(std::chrono::milliseconds slice);
    // Ends the connection but keeps the context; closeConnection() ends both.
    void releaseNodes();
    void closeConnection();

    bool playingRecording() const { return playingRecording_; }
    const std::string& cameraName() const { return cameraName_; }
    const std::string& openProblem() const { return openProblem_; }

private:
    bool ensureContext(bool announce);
    Opened openRecording(XnContext* handle, bool trackUsers, std::vector<XnNodeHandle>& held, bool announce);
    Opened openCameraAndFile(XnContext* handle, std::vector<XnNodeHandle>& held, bool announce);
    Opened createCameraNodes(XnContext* handle, std::vector<XnNodeHandle>& held, bool announce);
    Opened createChosenDevice(XnContext* handle, std::vector<XnNodeHandle>& held);
    bool findNodes(bool trackUsers, bool announce);
    bool takeExistingNode(XnProductionNodeType type, xn::NodeWrapper& node, const char* what, bool announce);
    bool frameHasExpectedFormat(bool trackUsers);
    static void XN_CALLBACK_TYPE onNewData(XnNodeHandle, void* cookie);

    std::atomic<bool> pictureMirrored_{false};
    bool realCameraWanted_ = false;  // reopen a real camera only (real, or auto that found one)
    bool playingRecording_ = false;  // the connection plays a recording: no loss, no reopening
    xn::ProductionNode recordingPlayer_;
    std::string cameraName_;                      // "vendor/name" of the open camera
    std::string openProblem_;                     // why no real camera opened
    XnCallbackHandle userCallbacks_ = nullptr;    // on userGenerator, while it is open
    XnCallbackHandle newDataCallback_ = nullptr;  // on depthGenerator, while it is open

    // The depth node's new-data event, for waitForNewData.
    std::mutex wakeMutex_;
    std::condition_variable wake_;
    bool newDataSignalled_ = false;
    Clock::time_point signalledAt_;  // the latest event
};

// The wrapper's console lines for a failed OpenNI call, "WHAT failed: STATUS", out at once.
void printFailure(const char* what, XnStatus status);

}  // namespace ofxdepthcamera
