#include "CameraConnection.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "CameraSources.h"
#include "ofLog.h"

namespace ofxdepthcamera {

namespace {

// The errors list as one line. When no module even tried (nobody provides the node) it is only
// a heading, so the status says why.
void printEnumerationErrors(XnEnumerationErrors* errors, XnStatus status) {
    char text[1024];
    xnEnumerationErrorsToString(errors, text, sizeof(text));
    std::replace(text, text + std::strlen(text), '\n', ' ');
    if (xnEnumerationErrorsIteratorIsValid(xnEnumerationErrorsGetFirst(errors))) {
        std::printf("%s\n", text);
    } else {
        std::printf("%s%s\n", text, xnGetStatusString(status));
    }
    std::fflush(stdout);
}

bool virtualTree(XnNodeInfo* depth) { return isVirtual(*xnNodeInfoGetDescription(depth)); }
bool realTree(XnNodeInfo* depth) { return !virtualTree(depth); }

}  // namespace

// Console lines go out at once: the program runs unattended and its output is a log.
void printFailure(const char* what, XnStatus status) {
    std::printf("%s failed: %s\n", what, xnGetStatusString(status));
    std::fflush(stdout);
}

CameraConnection::CameraConnection() { xnEnumerationErrorsAllocate(&errors); }

CameraConnection::~CameraConnection() {
    closeConnection();
    if (fps) xnFPSFree(&fps);
    xnEnumerationErrorsFree(errors);
}

// One OpenNI context serves every connection of the wrapper's life: libOpenNI keeps about 30 KB
// of each context it shuts down (more with more modules registered), which a camera that comes
// and goes for weeks would pile up. A connection is its nodes; they go and come on this context.
bool CameraConnection::ensureContext(bool announce) {
    if (context && context->GetUnderlyingObject()) return true;
    if (!context) context = new xn::Context();
    XnContext* handle = nullptr;
    status = xnInit(&handle);
    if (handle) context->TakeOwnership(handle);
    if (status != XN_STATUS_OK && announce) printFailure("Open", status);
    return status == XN_STATUS_OK;
}

CameraConnection::Opened CameraConnection::openConnection(bool trackUsers, const UserHandlers& handlers,
                                                          bool announce) {
    status = XN_STATUS_OK;
    playingRecording_ = false;
    cameraName_.clear();
    openProblem_.clear();
    xnEnumerationErrorsClear(errors);

    if (!ensureContext(announce)) return Opened::Failed;
    XnContext* handle = context->GetUnderlyingObject();

    // Our references to the nodes made while opening; the connection takes its own below.
    std::vector<XnNodeHandle> held;
    auto releaseHeld = [&held] {
        for (XnNodeHandle node : held) xnProductionNodeRelease(node);
        held.clear();
    };
    const Opened opened = cameraChoice_.kind == CameraKind::Recording
                              ? openRecording(handle, trackUsers, held, announce)
                              : openCameraAndFile(handle, held, announce);
    if (opened != Opened::Yes) {
        releaseHeld();
        return opened;
    }
    // The player reads the recording; it must outlast the script node that made it.
    XnNodeHandle player = nullptr;
    if (xnFindExistingRefNodeByType(handle, XN_NODE_TYPE_PLAYER, &player) == XN_STATUS_OK) {
        playingRecording_ = true;
        recordingPlayer_.TakeOwnership(player);
    }

    const bool found = findNodes(trackUsers, announce);
    // Whatever the connection did not take (a script node, colour from another device) goes now.
    releaseHeld();
    if (!found) return Opened::Failed;

    cameraName_ = ofxdepthcamera::cameraName(depthGenerator.GetHandle());
    pictureMirrored_ =
        depthGenerator.IsCapabilitySupported(XN_CAPABILITY_MIRROR) && depthGenerator.GetMirrorCap().IsMirrored();
    if (cameraChoice_.kind == CameraKind::Auto && !playingRecording_ &&
        !isVirtual(*xnNodeInfoGetDescription(xnGetNodeInfo(depthGenerator.GetHandle())))) {
        realCameraWanted_ = true;  // once a real camera has been seen, never fall back to the room
    }
    if (trackUsers) {
        // A failed registration only means no players; the open goes on.
        if (xnRegisterUserCallbacks(userGenerator.GetHandle(), handlers.newUser, handlers.lostUser, handlers.cookie,
                                    &userCallbacks_) != XN_STATUS_OK) {
            userCallbacks_ = nullptr;
        }
    }
    if (!playingRecording_ &&
        xnRegisterToNewDataAvailable(depthGenerator.GetHandle(), onNewData, this, &newDataCallback_) != XN_STATUS_OK) {
        newDataCallback_ = nullptr;
    }

    if (fps) xnFPSFree(&fps);
    status = xnFPSInit(&fps, 180);
    if (status != XN_STATUS_OK) {
        // Nothing reads the counter: its line, and capturing goes on without it.
        if (announce) printFailure("FPS Init", status);
        fps = nullptr;
    }
    depthGenerator.GetMetaData(depthMetaData);
    if (imageGenerator.IsValid()) imageGenerator.GetMetaData(imageMetaData);
    return Opened::Yes;
}

// OpenNI 1's player reads OpenNI 2's recordings too, but not their units.
CameraConnection::Opened CameraConnection::openRecording(XnContext* handle, bool trackUsers,
                                                         std::vector<XnNodeHandle>& held, bool announce) {
    const std::string problem = recordingProblem(cameraChoice_.recordingPath);
    if (!problem.empty()) {
        if (announce) {
            std::printf("Open failed: %s\n", problem.c_str());
            std::fflush(stdout);
        }
        return Opened::Failed;
    }
    status = xnContextOpenFileRecording(handle, cameraChoice_.recordingPath.c_str());
    if (status != XN_STATUS_OK) {
        if (announce) printFailure("Open", status);
        return Opened::Failed;
    }
    XnNodeHandle user = nullptr;
    if (trackUsers && xnCreateAnyProductionTree(handle, XN_NODE_TYPE_USER, nullptr, &user, errors) == XN_STATUS_OK) {
        held.push_back(user);
    }
    return Opened::Yes;
}

CameraConnection::Opened CameraConnection::openCameraAndFile(XnContext* handle, std::vector<XnNodeHandle>& held,
                                                             bool announce) {
    const Opened camera = createCameraNodes(handle, held, announce);
    if (camera != Opened::Yes) return camera;
    XnNodeHandle script = nullptr;
    status = xnContextRunXmlScriptFromFileEx(handle, configPath_.c_str(), errors, &script);
    if (script) held.push_back(script);
    if (status == XN_STATUS_NO_NODE_PRESENT) {
        if (announce) printEnumerationErrors(errors, status);
        return Opened::Failed;
    }
    if (status != XN_STATUS_OK) {
        if (announce) printFailure("Open", status);
        return Opened::Failed;
    }
    return Opened::Yes;
}

//   auto     the first real camera that opens; one that is listed but fails gets one line and
//            the virtual camera is used. With no real camera listed the file decides alone.
//   real     real cameras only (and auto once it has had one): none opens, no connection.
//   virtual  the virtual camera.
//   device   that camera only: not attached or not opening, no connection; never another camera.
//   all      (expandAllCameras() makes devices of it) as real.
CameraConnection::Opened CameraConnection::createCameraNodes(XnContext* handle, std::vector<XnNodeHandle>& held,
                                                             bool announce) {
    std::string failures;
    bool listed = false;
    if (cameraChoice_.kind == CameraKind::Virtual) {
        // Should our module be missing, the file's nodes report it.
        createCamera(handle, virtualTree, held, failures, listed);
        tellWallView(held, cameraChoice_.wallView, cameraChoice_.wallViews);
        return Opened::Yes;
    }
    if (cameraChoice_.kind == CameraKind::Device) return createChosenDevice(handle, held);
    if (createCamera(handle, realTree, held, failures, listed)) return Opened::Yes;
    if (cameraChoice_.kind == CameraKind::Real || cameraChoice_.kind == CameraKind::All || realCameraWanted_) {
        openProblem_ = listed ? "No real camera could be opened: " + failures : "No real camera found";
        return Opened::CameraUnavailable;
    }
    if (!listed) return Opened::Yes;  // no real camera here: the file's nodes as they come
    if (announce) {
        std::printf("Camera failed to open: %s; using the virtual camera\n", failures.c_str());
        std::fflush(stdout);
    }
    failures.clear();
    createCamera(handle, virtualTree, held, failures, listed);
    return Opened::Yes;
}

CameraConnection::Opened CameraConnection::createChosenDevice(XnContext* handle, std::vector<XnNodeHandle>& held) {
    const std::string& source = cameraChoice_.deviceSource;
    std::string failures;
    bool listed = false;
    const CandidateFilter chosen = [&source](XnNodeInfo* depth) { return deviceSource(depth) == source; };
    if (createCamera(handle, chosen, held, failures, listed)) return Opened::Yes;
    openProblem_ =
        listed ? "Camera " + source + " could not be opened: " + failures : "Camera " + source + " not attached";
    return Opened::CameraUnavailable;
}

// Takes the connection's own references to the nodes it reads. Colour counts only from the
// depth's own device: without it the wrapper runs on depth (and users) alone.
bool CameraConnection::findNodes(bool trackUsers, bool announce) {
    if (!takeExistingNode(XN_NODE_TYPE_DEPTH, depthGenerator, "Find depth generator", announce)) return false;
    XnNodeInfoList* images = nullptr;
    if (xnEnumerateExistingNodesByType(context->GetUnderlyingObject(), XN_NODE_TYPE_IMAGE, &images) == XN_STATUS_OK) {
        for (XnNodeInfoListIterator it = xnNodeInfoListGetFirst(images); xnNodeInfoListIteratorIsValid(it);
             it = xnNodeInfoListGetNext(it)) {
            XnNodeInfo* image = xnNodeInfoListGetCurrent(it);
            if (sameDevice(xnGetNodeInfo(depthGenerator.GetHandle()), image)) {
                imageGenerator.TakeOwnership(xnNodeInfoGetRefHandle(image));
                break;
            }
        }
        xnNodeInfoListFree(images);
    }
    if (!imageGenerator.IsValid() && announce) printFailure("Find image generator", XN_STATUS_NO_MATCH);
    if (trackUsers && !takeExistingNode(XN_NODE_TYPE_USER, userGenerator, "Find user generator", announce))
        return false;
    status = XN_STATUS_OK;
    return true;
}

// The context's node of `type` into `node`; without one, false and the line "WHAT failed: ...".
bool CameraConnection::takeExistingNode(XnProductionNodeType type, xn::NodeWrapper& node, const char* what,
                                        bool announce) {
    XnNodeHandle handle = nullptr;
    status = xnFindExistingRefNodeByType(context->GetUnderlyingObject(), type, &handle);
    if (status != XN_STATUS_OK) {
        if (announce) printFailure(what, status);
        return false;
    }
    node.TakeOwnership(handle);
    return true;
}

bool CameraConnection::fetchFrame(bool trackUsers) {
    depthGenerator.GetMetaData(depthMetaData);
    if (imageGenerator.IsValid()) imageGenerator.GetMetaData(imageMetaData);
    if (trackUsers) userGenerator.GetUserPixels(0, sceneMetaData);
    if (!frameHasExpectedFormat(trackUsers)) return false;
    // OpenNI packs its metadata structs, so the wrappers' Data() binds a reference to a
    // misaligned pointer; the struct members are read as packed instead.
    newColorData = imageGenerator.IsValid() ? imageMetaData.GetUnderlying()->pData : nullptr;
    newDepthData = depthMetaData.GetUnderlying()->pData;
    return true;
}

// The copies and conversions assume 640 x 480 maps and RGB colour; a configuration that
// produces anything else must not get as far as update().
bool CameraConnection::frameHasExpectedFormat(bool trackUsers) {
    const bool depthOk = depthMetaData.XRes() == kWidth && depthMetaData.YRes() == kHeight;
    const bool hasImage = imageGenerator.IsValid();
    const bool imageOk = !hasImage || (imageMetaData.XRes() == kWidth && imageMetaData.YRes() == kHeight &&
                                       imageMetaData.PixelFormat() == XN_PIXEL_FORMAT_RGB24);
    const bool labelsOk = !trackUsers || (sceneMetaData.XRes() == kWidth && sceneMetaData.YRes() == kHeight);
    if (depthOk && imageOk && labelsOk) return true;
    char image[64] = ", no image";
    if (hasImage) {
        std::snprintf(image, sizeof(image), ", image %ux%u (format %d)", imageMetaData.XRes(), imageMetaData.YRes(),
                      static_cast<int>(imageMetaData.PixelFormat()));
    }
    char labels[48] = "";
    if (trackUsers) std::snprintf(labels, sizeof(labels), ", labels %ux%u", sceneMetaData.XRes(), sceneMetaData.YRes());
    std::printf("Frame format failed: depth %ux%u%s%s; need %dx%d, RGB24\n", depthMetaData.XRes(), depthMetaData.YRes(),
                image, labels, kWidth, kHeight);
    std::fflush(stdout);
    return false;
}

void XN_CALLBACK_TYPE CameraConnection::onNewData(XnNodeHandle, void* cookie) {
    auto* connection = static_cast<CameraConnection*>(cookie);
    const auto now = Clock::now();
    {
        std::lock_guard<std::mutex> guard(connection->wakeMutex_);
        connection->newDataSignalled_ = true;
        connection->signalledAt_ = now;
    }
    connection->wake_.notify_one();
}

CameraConnection::Clock::time_point CameraConnection::waitForNewData(std::chrono::milliseconds slice) {
    std::unique_lock<std::mutex> guard(wakeMutex_);
    wake_.wait_for(guard, slice, [this] { return newDataSignalled_; });
    const Clock::time_point signalled = newDataSignalled_ ? signalledAt_ : Clock::time_point::max();
    newDataSignalled_ = false;
    return signalled;
}

// The callbacks go, then the connection's references, the last ones to the nodes, so OpenNI
// destroys them.
void CameraConnection::releaseNodes() {
    if (userCallbacks_ && userGenerator.IsValid()) xnUnregisterUserCallbacks(userGenerator.GetHandle(), userCallbacks_);
    userCallbacks_ = nullptr;
    if (newDataCallback_ && depthGenerator.IsValid()) {
        xnUnregisterFromNewDataAvailable(depthGenerator.GetHandle(), newDataCallback_);
    }
    newDataCallback_ = nullptr;
    newDepthData = nullptr;
    newColorData = nullptr;
    userGenerator.Release();
    imageGenerator.Release();
    depthGenerator.Release();
    recordingPlayer_.Release();
}

void CameraConnection::closeConnection() {
    if (!context) return;
    releaseNodes();
    if (XnContext* handle = context->GetUnderlyingObject()) {
        // Destroys every node; the node wrappers forget their handles through OpenNI's
        // shutdown event.
        xnShutdown(handle);
    }
    delete context;
    context = nullptr;
    ofLog(OF_LOG_VERBOSE, "ofxDepthCamera: Connection closed");
}

}  // namespace ofxdepthcamera
