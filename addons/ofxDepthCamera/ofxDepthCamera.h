#pragma once
// The depth-camera wrapper: one camera (a live one, a recording or the virtual room), its users
// followed as players, and each frame's grey picture, colour picture and user map, 640 x 480.
//
// Threads and lock. The capture thread alone calls OpenNI: it opens the camera (CameraConnection),
// turns each frame into a CameraFrame without the lock, then publishes it under the lock. A lost
// live camera takes its players with it and is reopened every few seconds; meanwhile frameReady
// is false and the maps are cleared. update() on the main thread takes the newest published
// frame under the lock into the wrapper's own buffers and the players, so those change only
// inside update(). The lock (ofxThread's, re-entrant) also guards `players`: whoever walks them
// outside update() holds it.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "CameraConnection.h"
#include "CameraFrame.h"
#include "DepthConversion.h"
#include "ofFrameHold.h"
#include "ofImage.h"
#include "ofxCvContourFinder.h"
#include "ofxCvGrayscaleImage.h"
#include "ofxDepthCamera_Player.h"
#include "ofxThread.h"

class ofxDepthCamera : public ofxThread, public ofxdepthcamera::CameraConnection {
public:
    static constexpr int kWidth = ofxdepthcamera::kWidth;
    static constexpr int kHeight = ofxdepthcamera::kHeight;
    static constexpr int kPixels = ofxdepthcamera::kPixels;
    using FrameTimes = ofxdepthcamera::FrameTimes;

    ofxDepthCamera();
    ~ofxDepthCamera() override;

    // Both before setup(): which depth source to open, and the OpenNI configuration file
    // (data/SamplesConfig.xml unless set).
    void setCameraChoice(const CameraChoice& choice) { cameraChoice_ = choice; }
    void setConfigPath(const std::string& path) { configPath_ = path; }

    // Switches user tracking on and starts the capture thread; always true. Again after close(),
    // it opens the camera again.
    bool setup();
    // Main thread: stops the capture thread and shuts the camera's OpenNI context down (a live
    // camera's projector goes off, its USB device is free); its players and maps go, as when it
    // is lost. setup() opens it again.
    void close();
    // Main thread, once per frame: takes over the newest published frame, if any.
    void update();

    // Main thread, after update(): whether it took a frame (true exactly once per frame taken; a
    // frame replaced before update() came is never taken), how many it has taken since
    // construction, and when the last one went through each step. frameReady only says that
    // there is a frame to show.
    bool isFrameNew() const { return frameNew_; }
    uint64_t getFrameNumber() const { return frameNumber_; }
    const FrameTimes& getFrameTimes() const { return takenTimes_; }
    // Told when the capture thread starts on a frame and when it publishes it, so that a frame
    // loop given it (ofSetFrameHold) can hold its turn for a frame on its way.
    ofFrameHold& getFrameHold() { return frameHold_; }
    // How often a lost camera has come back since construction; any thread.
    uint64_t getReconnectCount() const { return reconnects_.load(); }
    // The camera that delivered the last connection's first frame ("vendor/name"); empty before
    // any did. Any thread.
    std::string getCameraName();
    // The wrapper's own buffers: the same addresses for its whole life, written only by update().
    unsigned char* getColorPixels() { return colorPixels; }
    unsigned char* getGrayPixels() { return grayPixels; }
    unsigned short* getDepthPixels() { return depthPixels; }

    // On the shown frame, main thread: grey from depthPixels (as useHistogram says); the user map
    // from labelPixels and depthPixels, then every player from it. update() itself takes both
    // from the capture thread.
    void convertDepthToGray();
    void updateUserPixels();

    // User events, with the lock taken here (it is re-entrant).
    void newUser(uint32_t id);
    void lostUser(uint32_t id);

    // The OpenNI objects (context, errors, status, fps, the three nodes, their metadata and the
    // newest frame's maps) are CameraConnection's. The shown frame, unchanged until the next
    // update() that takes one:
    unsigned short* depthPixels = nullptr;  // millimetres, 0 = no reading
    unsigned char* colorPixels = nullptr;   // R G B; black without a colour stream
    unsigned char* grayPixels = nullptr;
    ofxCvGrayscaleImage grayImage;
    ofImage colorImage;                     // colorPixels; its texture is made when it is drawn
    unsigned char* userPixels = nullptr;    // 0 = nobody (or no reading), else the user's id
    unsigned short* labelPixels = nullptr;  // the tracker's labels of the frame, 0 = nobody
    std::vector<uint32_t> frameUsers;       // the users the tracker had in the frame
    float depthHistogram[ofxdepthcamera::kHistogramBins] = {};
    std::atomic<bool> frameReady{false};  // a frame has been published; false again while the camera is lost
    bool useHistogram = false;
    bool trackUsers = false;
    std::vector<ofxDepthCamera_Player*> players;  // owned, in order of arrival

protected:
    void threadedFunction() override;
    // The kind of player made for each new user. The application defines it (the scene's makes
    // silhouettes), as each test and benchmark program does for itself.
    virtual ofxDepthCamera_Player* createPlayer();

private:
    enum class Capture { Stopped, Lost, LostQuietly, Ended };

    // The user node's events come with the wrapper that registered them for its own camera.
    static void XN_CALLBACK_TYPE onNewUser(XnNodeHandle, XnUserID id, void* camera);
    static void XN_CALLBACK_TYPE onLostUser(XnNodeHandle, XnUserID id, void* camera);
    void receiveUserEvent(uint32_t id, bool isNew);

    // The capture thread (ofxDepthCamera_Capture.cpp).
    Capture captureRecording();
    Capture captureLive();
    void captureAndPublish();
    void announceFirstFrame();
    void loseConnection();
    void dropUsersLocked();
    bool reopenUntilOpened();
    bool sleepWhileRunning(std::chrono::milliseconds duration);

    // The main thread's side of the hand-over.
    void clearShownFrame();
    void takePublishedFrame();

    std::string firstFrameNotice_;         // said with the camera's name at the next connection's first frame
    bool cameraNamed_ = false;             // the run's camera line has been printed
    std::string deliveringCamera_;         // under the lock: getCameraName()'s
    std::atomic<uint64_t> reconnects_{0};  // the capture thread's "Camera reopened" lines
    std::atomic<std::thread::id> workerThread_{};
    ofxCvContourFinder contourFinder_;  // the capture thread's

    ofxdepthcamera::CameraFrame working_;    // the capture thread's
    ofxdepthcamera::CameraFrame published_;  // under the lock
    ofxdepthcamera::CameraFrame shown_;      // the public buffers above point into it
    bool publishedFresh_ = false;            // under the lock: published_ holds a frame not yet shown
    std::atomic<bool> freshHint_{false};     // the same, read without the lock to skip it
    std::atomic<bool> clearPending_{false};  // a connection went: update() clears the shown frame
    ofFrameHold frameHold_;

    bool shownGrayIsHistogram_ = false;  // main thread, from here on
    bool frameNew_ = false;
    uint64_t frameNumber_ = 0;
    FrameTimes takenTimes_;
};
