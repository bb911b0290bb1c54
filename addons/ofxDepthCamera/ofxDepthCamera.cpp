#include "ofxDepthCamera.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>

#include "CameraSources.h"
#include "ofLog.h"
#include "ofUtils.h"

void deliverUserEvent(uint32_t id, bool isNew);

namespace {

// The camera's user events carry no wrapper; they go to the newest one. A wrapper that goes
// waits for a delivery in progress (see deliverUserEvent).
std::mutex dispatchMutex;
ofxDepthCamera* currentCamera = nullptr;  // under dispatchMutex

void XN_CALLBACK_TYPE onNewUser(XnNodeHandle, XnUserID id, void*) { deliverUserEvent(id, true); }
void XN_CALLBACK_TYPE onLostUser(XnNodeHandle, XnUserID id, void*) { deliverUserEvent(id, false); }

// Console lines go out at once: the program runs unattended and its output is a log.
void printFailure(const char* what, XnStatus status) {
    std::printf("%s failed: %s\n", what, xnGetStatusString(status));
    std::fflush(stdout);
}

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

}  // namespace

void deliverUserEvent(uint32_t id, bool isNew) {
    std::lock_guard<std::mutex> guard(dispatchMutex);
    if (currentCamera) currentCamera->receiveUserEvent(id, isNew);
}

// The worker's own camera: the event waits for the frame it came with. Any other thread (another
// wrapper's camera): the players change now, under the lock.
void ofxDepthCamera::receiveUserEvent(uint32_t id, bool isNew) {
    if (std::this_thread::get_id() == workerThread.load()) {
        working.events.push_back({id, isNew});
    } else if (isNew) {
        newUser(id);
    } else {
        lostUser(id);
    }
}

void ofxDepthCamera::FrameSet::allocate() {
    depth = new unsigned short[kPixels]();
    color = new unsigned char[kPixels * 3]();
    gray = new unsigned char[kPixels]();
    users = new unsigned char[kPixels]();
    labels = new unsigned short[kPixels]();
}

void ofxDepthCamera::FrameSet::release() {
    delete[] depth;
    delete[] color;
    delete[] gray;
    delete[] users;
    delete[] labels;
    releaseResults(results);
}

void ofxDepthCamera::releaseResults(std::vector<UserResult>& results) {
    for (UserResult& result : results) delete[] result.mask;
    results.clear();
}

void ofxDepthCamera::FrameSet::swapMaps(FrameSet& other) {
    std::swap(depth, other.depth);
    std::swap(color, other.color);
    std::swap(gray, other.gray);
    std::swap(users, other.users);
    std::swap(labels, other.labels);
    std::swap(times, other.times);
    userIds.swap(other.userIds);
    results.swap(other.results);
}

ofxDepthCamera::ofxDepthCamera() {
    xnEnumerationErrorsAllocate(&errors);
    ofLog(OF_LOG_VERBOSE, "Creating ofxDepthCamera.");
    context = nullptr;
    {
        std::lock_guard<std::mutex> guard(dispatchMutex);
        currentCamera = this;
    }
    grayImage.allocate(kWidth, kHeight);
    colorImage.allocate(kWidth, kHeight, OF_IMAGE_COLOR);
    userPixels = new unsigned char[kPixels]();
    depthPixels = new unsigned short[kPixels]();
    colorPixels = new unsigned char[kPixels * 3]();
    grayPixels = new unsigned char[kPixels]();
    labelPixels = new unsigned short[kPixels]();
    working.allocate();
    published.allocate();
    contourImage.allocate(kWidth, kHeight);
    newColorData = nullptr;
    newDepthData = nullptr;
    frameReady = false;
    trackUsers = false;
    useHistogram = false;
}

ofxDepthCamera::~ofxDepthCamera() {
    // No event may reach a wrapper that is gone. A later wrapper may already have taken the
    // events over: only give them up if they are ours.
    {
        std::lock_guard<std::mutex> guard(dispatchMutex);
        if (currentCamera == this) currentCamera = nullptr;
    }

    // Stops a running worker; the worker closes the connection on its way out. A worker
    // that already ended is only joined.
    waitForThread(true);
    // A worker that ended on a failed wait leaves the connection open (its last frame stays
    // usable); nothing reads it any more.
    closeConnection();

    for (ofxDepthCamera_Player* player : players) delete player;
    players.clear();
    delete[] userPixels;
    delete[] depthPixels;
    delete[] colorPixels;
    delete[] grayPixels;
    delete[] labelPixels;
    working.release();
    published.release();
    if (fps) xnFPSFree(&fps);
    xnEnumerationErrorsFree(errors);
}

bool ofxDepthCamera::setup() {
    trackUsers = true;
    camsrc::startOpenNI2();  // here, before the program reads its data folder (see CameraSources.h)
    startThread(true, false);
    return true;
}

namespace {

constexpr auto kFrameGap = std::chrono::seconds(2);      // no frame for this long: the camera is lost
constexpr auto kReopenEvery = std::chrono::seconds(3);
constexpr int kReopenSeconds = 3;
constexpr char kReopenedNotice[] = "Camera reopened: ";
constexpr auto kPollSlice = std::chrono::milliseconds(50);  // longest a stop goes unseen

const XnProductionNodeDescription& describe(XnNodeInfo* info) { return *xnNodeInfoGetDescription(info); }

bool isVirtual(const XnProductionNodeDescription& description) { return camsrc::isVirtual(description); }

std::string nameOf(const XnProductionNodeDescription& description) {
    return std::string(description.strVendor) + "/" + description.strName;
}

// Instance names of the Device nodes a node hangs on (real sensors' maps need one).
std::vector<std::string> devicesOf(XnNodeInfo* info) {
    std::vector<std::string> devices;
    XnNodeInfoList* needed = xnNodeInfoGetNeededNodes(info);
    for (XnNodeInfoListIterator it = xnNodeInfoListGetFirst(needed); xnNodeInfoListIteratorIsValid(it);
         it = xnNodeInfoListGetNext(it)) {
        XnNodeInfo* node = xnNodeInfoListGetCurrent(it);
        if (describe(node).Type == XN_NODE_TYPE_DEVICE) devices.push_back(xnNodeInfoGetInstanceName(node));
    }
    return devices;
}

// Colour belongs with the depth when both come from one module and, where they hang on a
// device node, from the same device.
bool sameDevice(XnNodeInfo* depth, XnNodeInfo* image) {
    return std::strcmp(describe(depth).strVendor, describe(image).strVendor) == 0 && devicesOf(depth) == devicesOf(image);
}

// Creates the Depth node of the first listed candidate that `wanted` accepts and that opens,
// (kinds of camera in the order camsrc::preference gives, OpenNI's order within a kind), and an
// Image node of the same device when one is offered. Handles created go to `held`; candidates
// that failed are described in `failures`.
bool createCamera(XnContext* context, bool (*wanted)(const XnProductionNodeDescription&),
                  std::vector<XnNodeHandle>& held, std::string& failures, bool& listed) {
    XnNodeInfoList* depths = nullptr;
    if (xnEnumerateProductionTrees(context, XN_NODE_TYPE_DEPTH, nullptr, &depths, nullptr) != XN_STATUS_OK) return false;
    std::vector<XnNodeInfo*> candidates;
    for (XnNodeInfoListIterator it = xnNodeInfoListGetFirst(depths); xnNodeInfoListIteratorIsValid(it);
         it = xnNodeInfoListGetNext(it)) {
        if (wanted(describe(xnNodeInfoListGetCurrent(it)))) candidates.push_back(xnNodeInfoListGetCurrent(it));
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](XnNodeInfo* a, XnNodeInfo* b) {
        return camsrc::preference(describe(a)) < camsrc::preference(describe(b));
    });
    bool created = false;
    for (XnNodeInfo* candidate : candidates) {
        if (created) break;
        listed = true;
        XnNodeHandle depth = nullptr;
        const XnStatus status = xnCreateProductionTree(context, candidate, &depth);
        if (status != XN_STATUS_OK) {
            if (!failures.empty()) failures += ", ";
            failures += nameOf(describe(candidate)) + " (" + xnGetStatusString(status) + ")";
            continue;
        }
        held.push_back(depth);
        created = true;
        XnNodeInfoList* images = nullptr;
        if (xnEnumerateProductionTrees(context, XN_NODE_TYPE_IMAGE, nullptr, &images, nullptr) != XN_STATUS_OK) break;
        for (XnNodeInfoListIterator im = xnNodeInfoListGetFirst(images); xnNodeInfoListIteratorIsValid(im);
             im = xnNodeInfoListGetNext(im)) {
            XnNodeHandle image = nullptr;
            if (sameDevice(xnGetNodeInfo(depth), xnNodeInfoListGetCurrent(im)) &&
                xnCreateProductionTree(context, xnNodeInfoListGetCurrent(im), &image) == XN_STATUS_OK) {
                held.push_back(image);
                break;
            }
        }
        xnNodeInfoListFree(images);
    }
    xnNodeInfoListFree(depths);
    return created;
}

bool realCamera(const XnProductionNodeDescription& description) { return !isVirtual(description); }

}  // namespace

void XN_CALLBACK_TYPE ofxDepthCamera::onNewData(XnNodeHandle, void* cookie) {
    auto* camera = static_cast<ofxDepthCamera*>(cookie);
    const auto now = std::chrono::steady_clock::now();
    {
        std::lock_guard<std::mutex> guard(camera->wakeMutex);
        camera->newDataSignalled = true;
        camera->signalledAt = now;
    }
    camera->wake.notify_one();
}

// One OpenNI context serves every connection of the wrapper's life: libOpenNI keeps about 30 KB
// of each context it shuts down (more with more modules registered), which a camera that comes
// and goes for weeks would pile up. A connection is its nodes; they go and come on this context.
bool ofxDepthCamera::ensureContext(bool announce) {
    if (context && context->GetUnderlyingObject()) return true;
    if (!context) context = new xn::Context();
    XnContext* handle = nullptr;
    status = xnInit(&handle);
    if (handle) context->TakeOwnership(handle);
    if (status != XN_STATUS_OK && announce) printFailure("Open", status);
    return status == XN_STATUS_OK;
}

ofxDepthCamera::Opened ofxDepthCamera::openConnection(bool announce) {
    status = XN_STATUS_OK;
    playingRecording = false;
    cameraName.clear();
    openProblem.clear();
    xnEnumerationErrorsClear(errors);

    if (!ensureContext(announce)) return Opened::Failed;
    XnContext* handle = context->GetUnderlyingObject();

    // Our references to the nodes made while opening; the wrapper takes its own below.
    std::vector<XnNodeHandle> held;
    auto releaseHeld = [&held] {
        for (XnNodeHandle node : held) xnProductionNodeRelease(node);
        held.clear();
    };

    if (cameraChoice.kind == CameraKind::Recording) {
        // OpenNI 1's player reads OpenNI 2's recordings too, but not their units.
        const std::string problem = camsrc::recordingProblem(cameraChoice.recordingPath);
        if (!problem.empty()) {
            if (announce) {
                std::printf("Open failed: %s\n", problem.c_str());
                std::fflush(stdout);
            }
            return Opened::Failed;
        }
        status = xnContextOpenFileRecording(handle, cameraChoice.recordingPath.c_str());
        if (status != XN_STATUS_OK) {
            if (announce) printFailure("Open", status);
            return Opened::Failed;
        }
        XnNodeHandle user = nullptr;
        if (trackUsers && xnCreateAnyProductionTree(handle, XN_NODE_TYPE_USER, nullptr, &user, errors) == XN_STATUS_OK) {
            held.push_back(user);
        }
    } else {
        const Opened camera = createCameraNodes(handle, held, announce);
        if (camera != Opened::Yes) {
            releaseHeld();
            return camera;
        }
        XnNodeHandle script = nullptr;
        status = xnContextRunXmlScriptFromFileEx(handle, configPath.c_str(), errors, &script);
        if (script) held.push_back(script);
        if (status == XN_STATUS_NO_NODE_PRESENT) {
            if (announce) printEnumerationErrors(errors, status);
            releaseHeld();
            return Opened::Failed;
        }
        if (status != XN_STATUS_OK) {
            if (announce) printFailure("Open", status);
            releaseHeld();
            return Opened::Failed;
        }
    }
    // The player reads the recording; it must outlast the script node that made it.
    XnNodeHandle player = nullptr;
    if (xnFindExistingRefNodeByType(handle, XN_NODE_TYPE_PLAYER, &player) == XN_STATUS_OK) {
        playingRecording = true;
        recordingPlayer.TakeOwnership(player);
    }

    const bool found = findNodes(announce);
    // Whatever the wrapper did not take (a script node, colour from another device) goes now.
    releaseHeld();
    if (!found) return Opened::Failed;

    cameraName = camsrc::cameraName(depthGenerator.GetHandle());
    if (cameraChoice.kind == CameraKind::Auto && !playingRecording &&
        !isVirtual(*xnNodeInfoGetDescription(xnGetNodeInfo(depthGenerator.GetHandle())))) {
        realCameraWanted = true;  // once a real camera has been seen, never fall back to the room
    }
    if (trackUsers) {
        // A failed registration only means no players; the open goes on.
        if (xnRegisterUserCallbacks(userGenerator.GetHandle(), onNewUser, onLostUser, nullptr, &userCallbacks) !=
            XN_STATUS_OK) {
            userCallbacks = nullptr;
        }
    }
    if (!playingRecording &&
        xnRegisterToNewDataAvailable(depthGenerator.GetHandle(), onNewData, this, &newDataCallback) != XN_STATUS_OK) {
        newDataCallback = nullptr;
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

ofxDepthCamera::Opened ofxDepthCamera::createCameraNodes(XnContext* handle, std::vector<XnNodeHandle>& held,
                                                          bool announce) {
    std::string failures;
    bool listed = false;
    if (cameraChoice.kind == CameraKind::Virtual) {
        // Should our module be missing, the file's nodes report it.
        createCamera(handle, isVirtual, held, failures, listed);
        return Opened::Yes;
    }
    if (createCamera(handle, realCamera, held, failures, listed)) return Opened::Yes;
    if (cameraChoice.kind == CameraKind::Real || realCameraWanted) {
        openProblem = listed ? "No real camera could be opened: " + failures : "No real camera found";
        return Opened::CameraUnavailable;
    }
    if (!listed) return Opened::Yes;  // no real camera here: the file's nodes as they come
    if (announce) {
        std::printf("Camera failed to open: %s; using the virtual camera\n", failures.c_str());
        std::fflush(stdout);
    }
    failures.clear();
    createCamera(handle, isVirtual, held, failures, listed);
    return Opened::Yes;
}

// Takes the wrapper's own references to the nodes it reads. Colour counts only from the
// depth's own device: without it the wrapper runs on depth (and users) alone.
bool ofxDepthCamera::findNodes(bool announce) {
    XnContext* handle = context->GetUnderlyingObject();
    XnNodeHandle depth = nullptr;
    status = xnFindExistingRefNodeByType(handle, XN_NODE_TYPE_DEPTH, &depth);
    if (status != XN_STATUS_OK) {
        if (announce) printFailure("Find depth generator", status);
        return false;
    }
    depthGenerator.TakeOwnership(depth);

    XnNodeInfoList* images = nullptr;
    if (xnEnumerateExistingNodesByType(handle, XN_NODE_TYPE_IMAGE, &images) == XN_STATUS_OK) {
        for (XnNodeInfoListIterator it = xnNodeInfoListGetFirst(images); xnNodeInfoListIteratorIsValid(it);
             it = xnNodeInfoListGetNext(it)) {
            XnNodeInfo* image = xnNodeInfoListGetCurrent(it);
            if (sameDevice(xnGetNodeInfo(depth), image)) {
                imageGenerator.TakeOwnership(xnNodeInfoGetRefHandle(image));
                break;
            }
        }
        xnNodeInfoListFree(images);
    }
    if (!imageGenerator.IsValid() && announce) printFailure("Find image generator", XN_STATUS_NO_MATCH);

    if (trackUsers) {
        XnNodeHandle user = nullptr;
        status = xnFindExistingRefNodeByType(handle, XN_NODE_TYPE_USER, &user);
        if (status != XN_STATUS_OK) {
            if (announce) printFailure("Find user generator", status);
            return false;
        }
        userGenerator.TakeOwnership(user);
    }
    status = XN_STATUS_OK;
    return true;
}

// The copies and conversions assume 640 x 480 maps and RGB colour; a configuration that
// produces anything else must not get as far as update().
bool ofxDepthCamera::frameHasExpectedFormat() {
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
    std::printf("Frame format failed: depth %ux%u%s%s; need %dx%d, RGB24\n", depthMetaData.XRes(),
                depthMetaData.YRes(), image, labels, kWidth, kHeight);
    std::fflush(stdout);
    return false;
}

void ofxDepthCamera::threadedFunction() {
    workerThread = std::this_thread::get_id();
    const Opened opened = openConnection(true);
    if (opened == Opened::Failed) {
        if (!depthGenerator.IsValid()) {
            // As the loop always has: its first wait fails, here without a node to wait for.
            status = xnWaitOneUpdateAll(context ? context->GetUnderlyingObject() : nullptr, nullptr);
            printFailure("UpdateData", status);
        }
        closeConnection();
        return;
    }
    if (opened == Opened::CameraUnavailable) {
        std::printf("%s; trying again every %d s\n", openProblem.c_str(), kReopenSeconds);
        std::fflush(stdout);
        closeConnection();
        if (!reopenUntilOpened()) return;
        firstFrameNotice = "Camera opened: ";
    }
    for (;;) {
        const Capture result = playingRecording ? captureRecording() : captureLive();
        if (result == Capture::Stopped) break;
        if (result == Capture::Ended) return;
        loseConnection();
        if (result == Capture::Lost) {
            std::printf("Camera lost: trying to reopen it every %d s\n", kReopenSeconds);
            std::fflush(stdout);
            firstFrameNotice = kReopenedNotice;
        }
        if (!reopenUntilOpened()) return;
    }
    closeConnection();
}

// Worker: reads where the frame the nodes now hold lies. False (with a line) for maps the
// conversions cannot take.
bool ofxDepthCamera::fetchFrame() {
    depthGenerator.GetMetaData(depthMetaData);
    if (imageGenerator.IsValid()) imageGenerator.GetMetaData(imageMetaData);
    if (trackUsers) userGenerator.GetUserPixels(0, sceneMetaData);
    if (!frameHasExpectedFormat()) return false;
    // OpenNI packs its metadata structs, so the wrappers' Data() binds a reference to a
    // misaligned pointer; the struct members are read as packed instead.
    newColorData = imageGenerator.IsValid() ? imageMetaData.GetUnderlying()->pData : nullptr;
    newDepthData = depthMetaData.GetUnderlying()->pData;
    return true;
}

// Worker, without the lock: everything a frame hands over, out of OpenNI's buffers (which only
// this thread makes OpenNI rewrite) into the worker's own.
void ofxDepthCamera::captureFrame() {
    std::memcpy(working.depth, newDepthData, kPixels * sizeof(unsigned short));
    if (newColorData) {
        std::memcpy(working.color, newColorData, kPixels * 3);
    } else {
        std::memset(working.color, 0, kPixels * 3);
    }
    depthconv::depthToGrayLinear(working.depth, working.gray, kPixels);
    working.userIds.clear();
    if (!trackUsers) {
        releaseResults(working.results);
        return;
    }
    std::memcpy(working.labels, sceneMetaData.GetUnderlying()->pData, kPixels * sizeof(unsigned short));
    depthconv::labelsToUserMap(working.labels, working.depth, working.users, kPixels);

    XnUserID ids[256];
    XnUInt16 count = 256;
    if (userGenerator.GetUsers(ids, count) != XN_STATUS_OK) count = 0;
    working.userIds.assign(ids, ids + count);
    for (size_t k = count; k < working.results.size(); ++k) delete[] working.results[k].mask;
    working.results.resize(count);
    std::vector<unsigned char*> masks(count);
    for (size_t k = 0; k < count; ++k) {
        UserResult& result = working.results[k];
        result.id = ids[k];
        if (!result.mask) result.mask = new unsigned char[kPixels];
        masks[k] = result.mask;
    }
    depthconv::userMasks(working.users, working.userIds.data(), masks.data(), count, kPixels);
    for (UserResult& result : working.results) {
        contourImage.setFromPixels(result.mask, kWidth, kHeight);
        contourFinder.findContours(contourImage, 0, kPixels, 1, false, true);
        result.found = contourFinder.nBlobs > 0;
        result.blob = result.found ? contourFinder.blobs[0] : ofxCvBlob();
        // No centre (or one at depth 0, which has no projection): the origin.
        XnPoint3D point = {0, 0, 0};
        if (xnGetUserCoM(userGenerator.GetHandle(), result.id, &point) == XN_STATUS_OK && point.Z != 0) {
            xnConvertRealWorldToProjective(depthGenerator.GetHandle(), 1, &point, &point);
            result.centerOfMass.set(point.X, point.Y, 0);
        } else {
            result.centerOfMass.set(0, 0, 0);
        }
    }
}

// Worker: the lock is held for a few swaps. A frame the main thread has not taken yet is
// replaced; the user events of both go with the newer one.
void ofxDepthCamera::publishFrame() {
    lock();
    working.times.published = std::chrono::steady_clock::now();
    working.swapMaps(published);
    published.events.insert(published.events.end(), working.events.begin(), working.events.end());
    publishedFresh = true;
    freshHint = true;
    frameReady = true;
    unlock();
    working.events.clear();
    frameHold.frameReady();
}

// A recording paces itself inside OpenNI's wait (a frame interval at most); its end is final.
ofxDepthCamera::Capture ofxDepthCamera::captureRecording() {
    while (isThreadRunning()) {
        status = xnWaitOneUpdateAll(context->GetUnderlyingObject(), depthGenerator.GetHandle());
        if (status != XN_STATUS_OK) {
            printFailure("UpdateData", status);
            return Capture::Ended;
        }
        working.times.arrived = working.times.woke = working.times.updated = std::chrono::steady_clock::now();
        frameHold.frameArrived(working.times.woke);
        if (!fetchFrame()) return Capture::Ended;
        captureFrame();
        working.times.captured = std::chrono::steady_clock::now();
        publishFrame();
        announceFirstFrame();
        ofSleepMillis(20);
    }
    return Capture::Stopped;
}

// A live camera: sleeps on the depth node's new-data event in short slices and brings the
// nodes up to date without waiting the moment it has a frame. A connection that was reopened
// counts only from its first frame: until then its loss is quiet, and that frame says it is back.
ofxDepthCamera::Capture ofxDepthCamera::captureLive() {
    auto lastFrame = std::chrono::steady_clock::now();
    bool announced = firstFrameNotice.empty();
    while (isThreadRunning()) {
        // When the event came (a frame found without one counts from now).
        std::chrono::steady_clock::time_point signalled = std::chrono::steady_clock::time_point::max();
        {
            std::unique_lock<std::mutex> guard(wakeMutex);
            wake.wait_for(guard, kPollSlice, [this] { return newDataSignalled; });
            if (newDataSignalled) signalled = signalledAt;
            newDataSignalled = false;
        }
        if (!isThreadRunning()) break;
        XnUInt64 timestamp = 0;
        if (xnIsNewDataAvailable(depthGenerator.GetHandle(), &timestamp)) {
            working.times.woke = std::chrono::steady_clock::now();
            working.times.arrived = std::min(signalled, working.times.woke);
            frameHold.frameArrived(working.times.arrived);
            status = xnWaitNoneUpdateAll(context->GetUnderlyingObject());
            if (status != XN_STATUS_OK) {
                if (announced) printFailure("UpdateData", status);
                return announced ? Capture::Lost : Capture::LostQuietly;
            }
            working.times.updated = std::chrono::steady_clock::now();
            if (!fetchFrame()) return Capture::Ended;
            captureFrame();
            working.times.captured = std::chrono::steady_clock::now();
            publishFrame();
            announceFirstFrame();
            announced = true;
            lastFrame = std::chrono::steady_clock::now();
            // No pause after the frame: the camera paces the worker through its event, and a
            // frame that came during a pause would wait it out before anyone saw it.
            continue;
        }
        if (std::chrono::steady_clock::now() - lastFrame >= kFrameGap) {
            if (!announced) return Capture::LostQuietly;
            // What OpenNI's own wait says after the same two seconds.
            status = XN_STATUS_WAIT_DATA_TIMEOUT;
            printFailure("UpdateData", status);
            return Capture::Lost;
        }
    }
    return Capture::Stopped;
}

// The run's first frame names the camera, and so does a reopened connection's (its notice says
// which); other frames say nothing.
void ofxDepthCamera::announceFirstFrame() {
    if (firstFrameNotice.empty() && cameraNamed) return;
    std::printf("%s%s\n", firstFrameNotice.empty() ? "Camera opened: " : firstFrameNotice.c_str(), cameraName.c_str());
    std::fflush(stdout);
    if (firstFrameNotice == kReopenedNotice) ++reconnects;
    firstFrameNotice.clear();
    cameraNamed = true;
}

// The users of a lost connection are gone with it: their players go as if each had been
// lost, and update() clears the maps, so that nobody stays on screen or in the snow's way.
void ofxDepthCamera::loseConnection() {
    lock();
    // Before frameReady drops: the main thread reads both without the lock, and an update()
    // that sees no frame ready must find the clearing already asked for.
    clearPending = true;
    for (ofxDepthCamera_Player* player : players) delete player;
    players.clear();
    frameReady = false;
    publishedFresh = false;
    freshHint = false;
    published.events.clear();
    // The masks kept for reuse go too: the next connection may track fewer people.
    releaseResults(published.results);
    unlock();
    working.events.clear();
    releaseResults(working.results);
    newDepthData = nullptr;
    newColorData = nullptr;
    // Outside the lock: the main thread never calls OpenNI.
    releaseNodes();
}

// False when told to stop first.
bool ofxDepthCamera::reopenUntilOpened() {
    while (sleepWhileRunning(kReopenEvery)) {
        if (openConnection(false) == Opened::Yes) return true;
        releaseNodes();
    }
    return false;
}

bool ofxDepthCamera::sleepWhileRunning(std::chrono::milliseconds duration) {
    const auto until = std::chrono::steady_clock::now() + duration;
    while (isThreadRunning()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= until) return true;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kPollSlice, until - now));
    }
    return false;
}

// Ends the connection but keeps the context: the callbacks go, then the wrapper's references,
// the last ones to the nodes, so OpenNI destroys them.
void ofxDepthCamera::releaseNodes() {
    if (userCallbacks && userGenerator.IsValid()) xnUnregisterUserCallbacks(userGenerator.GetHandle(), userCallbacks);
    userCallbacks = nullptr;
    if (newDataCallback && depthGenerator.IsValid()) {
        xnUnregisterFromNewDataAvailable(depthGenerator.GetHandle(), newDataCallback);
    }
    newDataCallback = nullptr;
    userGenerator.Release();
    imageGenerator.Release();
    depthGenerator.Release();
    recordingPlayer.Release();
}

void ofxDepthCamera::closeConnection() {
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

void ofxDepthCamera::update() {
    if (clearPending.exchange(false)) {
        // The connection went: nothing of its last frame stays.
        std::memset(userPixels, 0, kPixels);
        std::memset(grayPixels, 0, kPixels);
        std::memset(depthPixels, 0, kPixels * sizeof(unsigned short));
        std::memset(colorPixels, 0, kPixels * 3);
        std::memset(labelPixels, 0, kPixels * sizeof(unsigned short));
        frameUsers.clear();
        grayImage.setFromPixels(grayPixels, kWidth, kHeight);
        colorImage.updatePixels(colorPixels);
        shownGrayIsHistogram = false;
    }
    frameNew = false;
    if (!frameReady) return;
    bool took = false;
    if (freshHint.load()) {
        lock();
        if (publishedFresh) {
            takePublishedFrame();
            takenTimes = published.times;
            takenTimes.taken = std::chrono::steady_clock::now();
            for (const UserEvent& event : published.events) {
                if (event.isNew) {
                    newUser(event.id);
                } else {
                    lostUser(event.id);
                }
            }
            published.events.clear();
            applyUserResults();
            publishedFresh = false;
            freshHint = false;
            took = true;
        }
        unlock();
    }
    bool grayChanged = took;
    if (took) {
        frameNew = true;
        ++frameNumber;
        shownGrayIsHistogram = false;  // the worker's grey is the linear one
        colorImage.updatePixels(colorPixels);
    }
    if (useHistogram != shownGrayIsHistogram) {
        convertDepthToGray();
        shownGrayIsHistogram = useHistogram;
        grayChanged = true;
    }
    if (grayChanged) grayImage.setFromPixels(grayPixels, kWidth, kHeight);
}

// Under the lock: the published frame is copied into the wrapper's own buffers, which keep
// their addresses for the wrapper's life, so a caller may hold on to them; the worker keeps
// its buffers to itself.
void ofxDepthCamera::takePublishedFrame() {
    std::memcpy(depthPixels, published.depth, kPixels * sizeof(unsigned short));
    std::memcpy(colorPixels, published.color, kPixels * 3);
    std::memcpy(grayPixels, published.gray, kPixels);
    std::memcpy(userPixels, published.users, kPixels);
    std::memcpy(labelPixels, published.labels, kPixels * sizeof(unsigned short));
    frameUsers = published.userIds;
}

// Under the lock, right after a frame was taken: each player gets its user's results of that
// frame (a player whose user the tracker no longer has gets an empty outline), copied into the
// player's own mask.
void ofxDepthCamera::applyUserResults() {
    for (ofxDepthCamera_Player* player : players) {
        size_t k = 0;
        while (k < published.results.size() && published.results[k].id != player->id) ++k;
        if (k == published.results.size()) {
            std::memset(player->mask, 0, kPixels);
            player->blob = ofxCvBlob();
            player->found = false;
            player->centerOfMass.set(0, 0, 0);
        } else {
            const UserResult& result = published.results[k];
            std::memcpy(player->mask, result.mask, kPixels);
            player->blob = result.blob;
            player->found = result.found;
            player->centerOfMass = result.centerOfMass;
        }
        if (!player->grayImage) {
            player->grayImage = new ofxCvGrayscaleImage();
            player->grayImage->allocate(kWidth, kHeight);
        }
        player->grayImage->setFromPixels(player->mask, kWidth, kHeight);
    }
}

void ofxDepthCamera::convertDepthToGray() {
    if (useHistogram) {
        depthconv::depthToGrayHistogram(depthPixels, grayPixels, kPixels, depthHistogram);
    } else {
        depthconv::depthToGrayLinear(depthPixels, grayPixels, kPixels);
    }
}

void ofxDepthCamera::updateUserPixels() {
    depthconv::labelsToUserMap(labelPixels, depthPixels, userPixels, kPixels);
    for (ofxDepthCamera_Player* player : players) player->update();
}

void ofxDepthCamera::newUser(uint32_t id) {
    lock();
    ofxDepthCamera_Player* player = createPlayer();
    player->setup(&depthGenerator, &userGenerator, id, kWidth, kHeight, userPixels);
    players.push_back(player);
    unlock();
}

void ofxDepthCamera::lostUser(uint32_t id) {
    lock();
    auto gone = std::stable_partition(players.begin(), players.end(),
                                      [id](const ofxDepthCamera_Player* p) { return p->id != id; });
    for (auto it = gone; it != players.end(); ++it) delete *it;
    players.erase(gone, players.end());
    unlock();
}
