#include "ofxDepthCamera.h"

#include <algorithm>
#include <cstdio>

#include "CameraSources.h"
#include "ofLog.h"
#include "ofUtils.h"

// Each camera's user events come with the wrapper that opened it, so several wrappers (one per
// camera) each get their own camera's users.
void XN_CALLBACK_TYPE ofxDepthCamera::onNewUser(XnNodeHandle, XnUserID id, void* camera) {
    static_cast<ofxDepthCamera*>(camera)->receiveUserEvent(id, true);
}
void XN_CALLBACK_TYPE ofxDepthCamera::onLostUser(XnNodeHandle, XnUserID id, void* camera) {
    static_cast<ofxDepthCamera*>(camera)->receiveUserEvent(id, false);
}

// Inside the capture thread's wait: the event waits for the frame it came with. From any other
// thread (the connection closed from the main thread): the players change now, under the lock.
void ofxDepthCamera::receiveUserEvent(uint32_t id, bool isNew) {
    if (std::this_thread::get_id() == workerThread_.load()) {
        working_.events.push_back({id, isNew});
    } else if (isNew) {
        newUser(id);
    } else {
        lostUser(id);
    }
}

ofxDepthCamera::ofxDepthCamera() {
    ofLog(OF_LOG_VERBOSE, "Creating ofxDepthCamera.");
    grayImage.allocate(kWidth, kHeight);
    colorImage.allocate(kWidth, kHeight, OF_IMAGE_COLOR);
    userPixels = shown_.userMap.get();
    depthPixels = shown_.depth.get();
    colorPixels = shown_.color.get();
    grayPixels = shown_.gray.get();
    labelPixels = shown_.labels.get();
}

ofxDepthCamera::~ofxDepthCamera() {
    // Stops a running capture thread, which closes the connection on its way out; one that
    // already ended is only joined. One that ended on a failed wait left the connection open
    // (its last frame stays usable); nothing reads it any more.
    waitForThread(true);
    closeConnection();
    for (ofxDepthCamera_Player* player : players) delete player;
    players.clear();
}

bool ofxDepthCamera::setup() {
    trackUsers = true;
    ofxdepthcamera::startOpenNI2();  // here, before the program reads its data folder (see CameraSources.h)
    startThread(true, false);
    return true;
}

void ofxDepthCamera::close() {
    waitForThread(true);
    // A thread that ended on a fault or while reopening may have left it open.
    closeConnection();
    lock();
    dropUsersLocked();
    unlock();
    working_.events.clear();
    working_.forgetUsers();
    clearPending_ = false;
    clearShownFrame();
    frameNew_ = false;
    // The camera that comes with the next setup() says so, as at start.
    firstFrameNotice_ = "Camera opened: ";
}

std::string ofxDepthCamera::getCameraName() {
    lock();
    std::string name = deliveringCamera_;
    unlock();
    return name;
}

// ---- The capture thread ----

namespace {

constexpr auto kFrameGap = std::chrono::seconds(2);  // no frame for this long: the camera is lost
constexpr auto kReopenEvery = std::chrono::seconds(3);
constexpr int kReopenSeconds = 3;
constexpr char kReopenedNotice[] = "Camera reopened: ";
constexpr auto kPollSlice = std::chrono::milliseconds(50);  // longest a stop goes unseen

}  // namespace

// Configuration faults (no file, a bad file, a node nobody provides, maps of another size) and
// the end of a recording end the thread after their line; a lost live camera is reopened.
void ofxDepthCamera::threadedFunction() {
    using ofxdepthcamera::printFailure;
    workerThread_ = std::this_thread::get_id();
    const UserHandlers handlers{onNewUser, onLostUser, this};
    const Opened opened = openConnection(trackUsers, handlers, true);
    if (opened == Opened::Failed) {
        if (!depthGenerator.IsValid()) {
            // The line a first wait gives: it fails at once without a node to wait for.
            status = xnWaitOneUpdateAll(context ? context->GetUnderlyingObject() : nullptr, nullptr);
            printFailure("UpdateData", status);
        }
        closeConnection();
        return;
    }
    if (opened == Opened::CameraUnavailable) {
        std::printf("%s; trying again every %d s\n", openProblem().c_str(), kReopenSeconds);
        std::fflush(stdout);
        closeConnection();
        if (!reopenUntilOpened()) return;
        firstFrameNotice_ = "Camera opened: ";
    }
    for (;;) {
        const Capture result = playingRecording() ? captureRecording() : captureLive();
        if (result == Capture::Stopped) break;
        if (result == Capture::Ended) return;
        loseConnection();
        if (result == Capture::Lost) {
            std::printf("Camera lost: trying to reopen it every %d s\n", kReopenSeconds);
            std::fflush(stdout);
            firstFrameNotice_ = kReopenedNotice;
        }
        if (!reopenUntilOpened()) return;
    }
    closeConnection();
}

// A recording paces itself inside OpenNI's wait (a frame interval at most), with 20 ms between
// frames so that one played as fast as possible does not take a core; its end is final.
ofxDepthCamera::Capture ofxDepthCamera::captureRecording() {
    while (isThreadRunning()) {
        status = xnWaitOneUpdateAll(context->GetUnderlyingObject(), depthGenerator.GetHandle());
        if (status != XN_STATUS_OK) {
            ofxdepthcamera::printFailure("UpdateData", status);
            return Capture::Ended;
        }
        working_.times.arrived = working_.times.woke = working_.times.updated = Clock::now();
        frameHold_.frameArrived(working_.times.woke);
        if (!fetchFrame(trackUsers)) return Capture::Ended;
        captureAndPublish();
        ofSleepMillis(20);
    }
    return Capture::Stopped;
}

// A live camera: sleeps on the depth node's new-data event in short slices, so a stop is seen
// within kPollSlice, and brings the nodes up to date without waiting the moment it has a frame.
// No pause after a frame: the camera paces the thread, and a frame that came during a pause
// would wait it out. A connection that was reopened counts only from its first frame: until
// then its loss is quiet, and that frame says it is back.
ofxDepthCamera::Capture ofxDepthCamera::captureLive() {
    auto lastFrame = Clock::now();
    bool announced = firstFrameNotice_.empty();
    while (isThreadRunning()) {
        const Clock::time_point signalled = waitForNewData(kPollSlice);  // max() when no event came
        if (!isThreadRunning()) break;
        XnUInt64 timestamp = 0;
        if (xnIsNewDataAvailable(depthGenerator.GetHandle(), &timestamp)) {
            working_.times.woke = Clock::now();
            working_.times.arrived = std::min(signalled, working_.times.woke);
            frameHold_.frameArrived(working_.times.arrived);
            status = xnWaitNoneUpdateAll(context->GetUnderlyingObject());
            if (status != XN_STATUS_OK) {
                if (announced) ofxdepthcamera::printFailure("UpdateData", status);
                return announced ? Capture::Lost : Capture::LostQuietly;
            }
            working_.times.updated = Clock::now();
            if (!fetchFrame(trackUsers)) return Capture::Ended;
            captureAndPublish();
            announced = true;
            lastFrame = Clock::now();
            continue;
        }
        if (Clock::now() - lastFrame >= kFrameGap) {
            if (!announced) return Capture::LostQuietly;
            // What OpenNI's own wait says after the same two seconds.
            status = XN_STATUS_WAIT_DATA_TIMEOUT;
            ofxdepthcamera::printFailure("UpdateData", status);
            return Capture::Lost;
        }
    }
    return Capture::Stopped;
}

// The frame is made without the lock (only this thread makes OpenNI rewrite its buffers); the
// lock is held for a few swaps. A frame the main thread has not taken yet is replaced; the user
// events of both go with the newer one.
void ofxDepthCamera::captureAndPublish() {
    working_.capture(*this, trackUsers, contourFinder_);
    working_.times.captured = Clock::now();
    lock();
    working_.times.published = Clock::now();
    working_.swapWith(published_);
    published_.events.insert(published_.events.end(), working_.events.begin(), working_.events.end());
    publishedFresh_ = true;
    freshHint_ = true;
    frameReady = true;
    unlock();
    working_.events.clear();
    frameHold_.frameReady();
    announceFirstFrame();
}

// The run's first frame names the camera, and so does a reopened connection's (its notice says
// which); other frames say nothing.
void ofxDepthCamera::announceFirstFrame() {
    if (firstFrameNotice_.empty() && cameraNamed_) return;
    lock();
    deliveringCamera_ = cameraName();
    unlock();
    std::printf("%s%s\n", firstFrameNotice_.empty() ? "Camera opened: " : firstFrameNotice_.c_str(),
                cameraName().c_str());
    std::fflush(stdout);
    if (firstFrameNotice_ == kReopenedNotice) ++reconnects_;
    firstFrameNotice_.clear();
    cameraNamed_ = true;
}

// Every player and the frame handed over go, with the events not yet taken and the masks kept for
// reuse (the next connection may track fewer people). Called with the lock held.
void ofxDepthCamera::dropUsersLocked() {
    for (ofxDepthCamera_Player* player : players) delete player;
    players.clear();
    frameReady = false;
    publishedFresh_ = false;
    freshHint_ = false;
    published_.events.clear();
    published_.forgetUsers();
}

// The users of a lost connection are gone with it: their players go as if each had been lost,
// and update() clears the maps, so that nobody stays on screen or in the snow's way.
void ofxDepthCamera::loseConnection() {
    lock();
    // Before frameReady drops: the main thread reads both without the lock, and an update()
    // that sees no frame ready must find the clearing already asked for.
    clearPending_ = true;
    dropUsersLocked();
    unlock();
    working_.events.clear();
    working_.forgetUsers();
    // Outside the lock: the main thread never calls OpenNI.
    releaseNodes();
}

// False when told to stop first.
bool ofxDepthCamera::reopenUntilOpened() {
    while (sleepWhileRunning(kReopenEvery)) {
        if (openConnection(trackUsers, {onNewUser, onLostUser, this}, false) == Opened::Yes) return true;
        releaseNodes();
    }
    return false;
}

bool ofxDepthCamera::sleepWhileRunning(std::chrono::milliseconds duration) {
    const auto until = Clock::now() + duration;
    while (isThreadRunning()) {
        const auto now = Clock::now();
        if (now >= until) return true;
        std::this_thread::sleep_for(std::min<Clock::duration>(kPollSlice, until - now));
    }
    return false;
}

// ---- The main thread ----

void ofxDepthCamera::update() {
    if (clearPending_.exchange(false)) clearShownFrame();
    frameNew_ = false;
    if (!frameReady) return;
    bool took = false;
    if (freshHint_.load()) {
        lock();
        if (publishedFresh_) {
            takePublishedFrame();
            publishedFresh_ = false;
            freshHint_ = false;
            took = true;
        }
        unlock();
    }
    bool grayChanged = took;
    if (took) {
        frameNew_ = true;
        ++frameNumber_;
        shownGrayIsHistogram_ = false;  // the capture thread's grey is the linear one
        colorImage.updatePixels(colorPixels);
    }
    if (useHistogram != shownGrayIsHistogram_) {
        convertDepthToGray();
        shownGrayIsHistogram_ = useHistogram;
        grayChanged = true;
    }
    if (grayChanged) grayImage.setFromPixels(grayPixels, kWidth, kHeight);
}

// The connection went: nothing of its last frame stays.
void ofxDepthCamera::clearShownFrame() {
    shown_.clearMaps();
    frameUsers.clear();
    grayImage.setFromPixels(grayPixels, kWidth, kHeight);
    colorImage.updatePixels(colorPixels);
    shownGrayIsHistogram_ = false;
}

// Under the lock: the published frame is copied into the wrapper's own buffers, which keep their
// addresses for the wrapper's life, so a caller may hold on to them; the capture thread keeps its
// buffers to itself. Then its user events change the players, and each player takes its user's
// results of that frame (a player whose user the tracker no longer has gets an empty outline).
void ofxDepthCamera::takePublishedFrame() {
    shown_.copyMapsFrom(published_);
    frameUsers = published_.userIds;
    takenTimes_ = published_.times;
    takenTimes_.taken = Clock::now();
    for (const ofxdepthcamera::UserEvent& event : published_.events) {
        if (event.isNew) {
            newUser(event.id);
        } else {
            lostUser(event.id);
        }
    }
    published_.events.clear();
    for (ofxDepthCamera_Player* player : players) {
        const ofxdepthcamera::CapturedUser* user = published_.userWithId(player->id);
        if (user) {
            player->takeResult(user->result, user->mask->getPixels());
        } else {
            player->takeResult(ofxdepthcamera::UserResult(), nullptr);
        }
    }
}

void ofxDepthCamera::convertDepthToGray() {
    if (useHistogram) {
        ofxdepthcamera::depthToGrayHistogram(depthPixels, grayPixels, kPixels, depthHistogram);
    } else {
        ofxdepthcamera::depthToGrayLinear(depthPixels, grayPixels, kPixels);
    }
}

void ofxDepthCamera::updateUserPixels() {
    ofxdepthcamera::labelsToUserMap(labelPixels, depthPixels, userPixels, kPixels);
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
