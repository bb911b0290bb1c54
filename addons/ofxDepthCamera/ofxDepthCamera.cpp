#include "ofxDepthCamera.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ofLog.h"
#include "ofUtils.h"

namespace {

// The camera's user events carry no wrapper; they go to the newest one.
std::atomic<ofxDepthCamera*> currentCamera{nullptr};

void XN_CALLBACK_TYPE onNewUser(XnNodeHandle, XnUserID id, void*) {
    if (ofxDepthCamera* camera = currentCamera.load()) camera->newUser(id);
}

void XN_CALLBACK_TYPE onLostUser(XnNodeHandle, XnUserID id, void*) {
    if (ofxDepthCamera* camera = currentCamera.load()) camera->lostUser(id);
}

// Console lines go out at once: the program runs unattended and its output is a log.
void printFailure(const char* what, XnStatus status) {
    std::printf("%s failed: %s\n", what, xnGetStatusString(status));
    std::fflush(stdout);
}

}  // namespace

ofxDepthCamera::ofxDepthCamera() {
    xnEnumerationErrorsAllocate(&errors);
    ofLog(OF_LOG_VERBOSE, "Creating ofxDepthCamera.");
    context = nullptr;
    currentCamera = this;
    grayImage.allocate(kWidth, kHeight);
    colorImage.allocate(kWidth, kHeight, OF_IMAGE_COLOR);
    userPixels = new unsigned char[kPixels]();
    depthPixels = new unsigned short[kPixels]();
    colorPixels = new unsigned char[kPixels * 3]();
    grayPixels = new unsigned char[kPixels]();
    newColorData = nullptr;
    newDepthData = nullptr;
    frameReady = false;
    trackUsers = false;
    useHistogram = false;
}

ofxDepthCamera::~ofxDepthCamera() {
    // No event may reach a wrapper that is gone. A later wrapper may already have taken the
    // events over: only give them up if they are ours.
    ofxDepthCamera* self = this;
    currentCamera.compare_exchange_strong(self, nullptr);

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
    if (fps) xnFPSFree(&fps);
    xnEnumerationErrorsFree(errors);
}

bool ofxDepthCamera::setup() {
    trackUsers = true;
    startThread(true, false);
    return true;
}

bool ofxDepthCamera::openConnection() {
    context = new xn::Context();
    status = XN_STATUS_OK;

    XnContext* handle = nullptr;
    status = xnInitFromXmlFile(configPath.c_str(), &handle, errors);
    if (handle) context->TakeOwnership(handle);
    if (status == XN_STATUS_NO_NODE_PRESENT) {
        char text[1024];
        xnEnumerationErrorsToString(errors, text, sizeof(text));
        // The list can come out as several lines; the console gets it as one. When no module
        // even tried (nobody provides the node) it is only a heading, so the status says why.
        std::replace(text, text + std::strlen(text), '\n', ' ');
        if (xnEnumerationErrorsIteratorIsValid(xnEnumerationErrorsGetFirst(errors))) {
            std::printf("%s\n", text);
        } else {
            std::printf("%s%s\n", text, xnGetStatusString(status));
        }
        std::fflush(stdout);
        return false;
    }
    if (status != XN_STATUS_OK) {
        std::printf("Open failed: %s\n", xnGetStatusString(status));
        std::fflush(stdout);
        return false;
    }

    struct Wanted {
        XnProductionNodeType type;
        xn::ProductionNode& node;
        const char* what;
    };
    const Wanted wanted[] = {
        {XN_NODE_TYPE_DEPTH, depthGenerator, "Find depth generator"},
        {XN_NODE_TYPE_IMAGE, imageGenerator, "Find image generator"},
        {XN_NODE_TYPE_USER, userGenerator, "Find user generator"},
    };
    for (const Wanted& w : wanted) {
        if (w.type == XN_NODE_TYPE_USER && !trackUsers) break;
        XnNodeHandle node = nullptr;
        status = xnFindExistingRefNodeByType(context->GetUnderlyingObject(), w.type, &node);
        if (status != XN_STATUS_OK) {
            printFailure(w.what, status);
            return false;
        }
        w.node.TakeOwnership(node);
    }
    if (trackUsers) {
        // A failed registration only means no players; the open goes on.
        XnCallbackHandle callbacks = nullptr;
        xnRegisterUserCallbacks(userGenerator.GetHandle(), onNewUser, onLostUser, nullptr, &callbacks);
    }

    status = xnFPSInit(&fps, 180);
    if (status != XN_STATUS_OK) {
        printFailure("FPS Init", status);
        return false;
    }
    depthGenerator.GetMetaData(depthMetaData);
    imageGenerator.GetMetaData(imageMetaData);
    return true;
}

// The loop reads the depth, image and (when tracking) user nodes every frame. Without a depth
// node its first wait fails by itself; a missing image or user node it would read blindly.
bool ofxDepthCamera::openStoppedWithNodesMissing() const {
    return depthGenerator.IsValid() &&
           (!imageGenerator.IsValid() || (trackUsers && !userGenerator.IsValid()));
}

// The copies and conversions assume 640 x 480 maps and RGB colour; a configuration that
// produces anything else must not get as far as update().
bool ofxDepthCamera::frameHasExpectedFormat() {
    const bool depthOk = depthMetaData.XRes() == kWidth && depthMetaData.YRes() == kHeight;
    const bool imageOk = imageMetaData.XRes() == kWidth && imageMetaData.YRes() == kHeight &&
                         imageMetaData.PixelFormat() == XN_PIXEL_FORMAT_RGB24;
    const bool labelsOk = !trackUsers || (sceneMetaData.XRes() == kWidth && sceneMetaData.YRes() == kHeight);
    if (depthOk && imageOk && labelsOk) return true;
    char labels[48] = "";
    if (trackUsers) std::snprintf(labels, sizeof(labels), ", labels %ux%u", sceneMetaData.XRes(), sceneMetaData.YRes());
    std::printf("Frame format failed: depth %ux%u, image %ux%u (format %d)%s; need %dx%d, RGB24\n",
                depthMetaData.XRes(), depthMetaData.YRes(), imageMetaData.XRes(), imageMetaData.YRes(),
                static_cast<int>(imageMetaData.PixelFormat()), labels, kWidth, kHeight);
    std::fflush(stdout);
    return false;
}

void ofxDepthCamera::threadedFunction() {
    openConnection();
    if (openStoppedWithNodesMissing()) {
        closeConnection();
        return;
    }
    while (isThreadRunning()) {
        lock();
        status = xnWaitOneUpdateAll(context->GetUnderlyingObject(), depthGenerator.GetHandle());
        if (status != XN_STATUS_OK) {
            std::printf("UpdateData failed: %s\n", xnGetStatusString(status));
            std::fflush(stdout);
            unlock();
            return;
        }
        depthGenerator.GetMetaData(depthMetaData);
        imageGenerator.GetMetaData(imageMetaData);
        if (trackUsers) userGenerator.GetUserPixels(0, sceneMetaData);
        if (!frameHasExpectedFormat()) {
            unlock();
            return;
        }
        // OpenNI packs its metadata structs, so the wrappers' Data() binds a reference to a
        // misaligned pointer; the struct members are read as packed instead.
        newColorData = imageMetaData.GetUnderlying()->pData;
        newDepthData = depthMetaData.GetUnderlying()->pData;
        frameReady = true;
        unlock();
        ofSleepMillis(20);
    }
    closeConnection();
}

void ofxDepthCamera::closeConnection() {
    if (!context) return;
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
    if (!frameReady) return;
    lock();
    std::memcpy(colorPixels, newColorData, kPixels * 3);
    std::memcpy(depthPixels, newDepthData, kPixels * sizeof(unsigned short));
    convertDepthToGray();
    if (trackUsers) updateUserPixels();
    grayImage.setFromPixels(grayPixels, kWidth, kHeight);
    colorImage.setFromPixels(newColorData, kWidth, kHeight, OF_IMAGE_COLOR, true);
    unlock();
}

void ofxDepthCamera::convertDepthToGray() {
    if (useHistogram) {
        depthconv::depthToGrayHistogram(depthPixels, grayPixels, kPixels, depthHistogram);
    } else {
        depthconv::depthToGrayLinear(depthPixels, grayPixels, kPixels);
    }
}

void ofxDepthCamera::updateUserPixels() {
    depthconv::labelsToUserMap(sceneMetaData.GetUnderlying()->pData, depthPixels, userPixels, kPixels);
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
