#pragma once
// The depth-camera wrapper. A worker thread opens the camera, waits for frames and turns each
// into the grey picture, the user map and every user's outline; update() on the main thread
// takes the newest of them over and hands the players their outlines. Every map is 640 x 480,
// row-major, top row first.
//
// Which camera: OpenNI's open from a configuration file takes the first candidate of each node
// type and fails as a whole when that one cannot be created, so the wrapper creates the camera's
// Depth node (and an Image node of the same device, when it has one) itself, then runs the
// configuration file on that context: the file's <Node> elements take the nodes that exist
// (OpenNI lists existing nodes first) and set their modes and mirroring, and the file adds the
// User node. A "real" camera is any Depth node whose vendor is not the virtual camera's.
//   auto     the first real camera that opens; one that is listed but fails gets one line and
//            the virtual camera is used. With no real camera listed the file decides alone.
//   real     real cameras only; when none opens, one line and a new try every few seconds.
//   virtual  the virtual camera.
//   a path   that .oni recording, with a User node on top.
// An Image node from another device than the depth (the file asks for one, the camera has no
// colour, OpenNI makes it from the virtual camera) is let go after the file has run: colour then
// stays black and the scene runs on depth and users.
//
// A live camera whose waits fail, or that sends no frame for two seconds, is lost: its line, its
// nodes are released with every player (nobody stays on screen), frameReady goes back to
// false (the warm-up notice shows), and the same kind of camera (real or virtual) is reopened
// every few seconds, saying so once; a reopened connection counts only from its first frame,
// which says the camera is back. Configuration faults (no file, a bad file, a node nobody
// provides, maps of another size) and the end of a recording still end the worker after their
// line.
//
// The worker never sits in OpenNI's two-second wait: it sleeps on the depth node's new-data
// event in short slices, so a stop is seen within a few tens of milliseconds in every state.
// A live camera's frame is taken up the moment its event comes, with no pause after a frame:
// the camera paces the worker. (A recording is paced by OpenNI's wait, with 20 ms between
// frames so that one played as fast as possible does not take a core.)
//
// Hand-over: the worker alone calls OpenNI. Without the lock it brings the nodes up to date (the
// tracker runs and fires its user events there), copies the maps out of OpenNI's buffers and
// builds the grey picture, the user map, every user's mask (one pass for all) and outline into
// buffers of its own; then, under the lock, it only swaps them with the published set. update()
// takes the lock only when a new set is published and copies it into the wrapper's own buffers
// and each player's mask (a few megabytes, a fraction of a millisecond), so those buffers keep
// their addresses and change only inside update(). User events of the worker's own camera wait
// with the frame they belong to and change the players in the same hand-over; events from
// elsewhere (another wrapper's camera) change them at once, under the lock. colorImage takes the
// new colour in update(); it becomes a texture only when the debug view draws it.
//
// New frames: after update(), isFrameNew() says whether that update() took a frame over (it is
// true exactly once per frame taken; a frame the worker replaced before update() came is never
// taken), getFrameNumber() counts the frames taken since construction, and getFrameTimes() says
// when the frame taken last went through each step on its way. frameReady only says that there
// is a frame to show; the clearing after a lost camera is not a frame. getFrameHold() is told
// when the worker starts on each frame and when it publishes it: a frame loop given it
// (ofSetFrameHold) holds its turn for a frame on its way, so update() takes the frame as soon as
// it is published instead of up to a display period later.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include <XnCppWrapper.h>
#include <XnFPSCalculator.h>

#include "CameraChoice.h"
#include "DepthConversion.h"
#include "ofFrameHold.h"
#include "ofImage.h"
#include "ofxCvGrayscaleImage.h"
#include "ofxDepthCamera_Player.h"
#include "ofxThread.h"

class ofxDepthCamera : public ofxThread {
public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;
    static constexpr int kPixels = kWidth * kHeight;

    // The newest-constructed wrapper receives the camera's user events.
    ofxDepthCamera();
    ~ofxDepthCamera() override;

    // Both before setup(): which depth source to open, and the OpenNI configuration file
    // (data/SamplesConfig.xml unless set).
    void setCameraChoice(const CameraChoice& choice) { cameraChoice = choice; }
    void setConfigPath(const std::string& path) { configPath = path; }

    // Switches user tracking on and starts the worker; always true.
    bool setup();
    // Main thread, once per frame: takes over the newest frame the worker has published, if any.
    void update();

    // The way of a frame from the camera to update(), on the steady clock. arrived: the depth
    // node said it had the frame (for a recording: OpenNI's wait returned); woke: the worker
    // started on it; updated: the nodes were up to date, the tracker having run in between;
    // captured: its maps, masks and outlines were ready; published: handed over under the lock;
    // taken: update() copied it in.
    struct FrameTimes {
        std::chrono::steady_clock::time_point arrived, woke, updated, captured, published, taken;
    };
    // Main thread, after update(); see the new-frame contract above.
    bool isFrameNew() const { return frameNew; }
    uint64_t getFrameNumber() const { return frameNumber; }
    const FrameTimes& getFrameTimes() const { return takenTimes; }
    // Told of every frame published (see the new-frame contract above).
    ofFrameHold& getFrameHold() { return frameHold; }
    // How often a lost camera has come back since construction; any thread.
    uint64_t getReconnectCount() const { return reconnects.load(); }
    // The wrapper's own buffers: the same addresses for its whole life, written only by update().
    unsigned char* getColorPixels() { return colorPixels; }
    unsigned char* getGrayPixels() { return grayPixels; }
    unsigned short* getDepthPixels() { return depthPixels; }

    // On the shown frame, main thread: grey from depthPixels (as useHistogram says); the user map
    // from labelPixels and depthPixels, then every player from it (as update() no longer does:
    // the worker makes the user map and the players' results).
    void convertDepthToGray();
    void updateUserPixels();

    // User events, with the lock taken here (it is re-entrant).
    void newUser(uint32_t id);
    void lostUser(uint32_t id);

    xn::Context* context = nullptr;          // the connection; its handle is null until opened
    XnEnumerationErrors* errors = nullptr;   // why configured nodes could not be made
    XnStatus status = XN_STATUS_OK;          // last OpenNI result of the open or the worker
    XnFPSData fps = nullptr;
    xn::DepthGenerator depthGenerator;
    xn::ImageGenerator imageGenerator;
    xn::UserGenerator userGenerator;
    xn::ImageMetaData imageMetaData;         // these three point into OpenNI's buffers and
    xn::DepthMetaData depthMetaData;         // belong to the worker: OpenNI rewrites those
    xn::SceneMetaData sceneMetaData;         // buffers whenever the worker updates the nodes
    // The shown frame: copied in by update(), unchanged until the next update() that takes one.
    // Allocated once: the addresses hold for the wrapper's life.
    unsigned short* depthPixels = nullptr;   // millimetres, 0 = no reading
    unsigned char* colorPixels = nullptr;    // R G B; black without a colour stream
    unsigned char* grayPixels = nullptr;
    ofxCvGrayscaleImage grayImage;
    ofImage colorImage;                      // colorPixels; its texture is made when it is drawn
    unsigned char* userPixels = nullptr;     // 0 = nobody (or no reading), else the user's id
    unsigned short* labelPixels = nullptr;   // the tracker's labels of the frame, 0 = nobody
    std::vector<uint32_t> frameUsers;        // the users the tracker had in the frame
    const XnDepthPixel* newDepthData = nullptr;  // newest frame in OpenNI's buffers; worker only
    const XnUInt8* newColorData = nullptr;
    float depthHistogram[depthconv::kHistogramBins] = {};
    std::atomic<bool> frameReady{false};     // a frame has been published; false again while the camera is lost
    bool useHistogram = false;
    bool trackUsers = false;
    std::vector<ofxDepthCamera_Player*> players;  // owned, in order of arrival

protected:
    void threadedFunction() override;
    // Defined by the application: the kind of player made for each new user.
    virtual ofxDepthCamera_Player* createPlayer();

private:
    enum class Opened { Yes, CameraUnavailable, Failed };
    enum class Capture { Stopped, Lost, LostQuietly, Ended };

    CameraChoice cameraChoice;
    std::string configPath = "data/SamplesConfig.xml";
    bool realCameraWanted = false;   // reopen a real camera only (real, or auto that found one)
    bool playingRecording = false;   // the connection plays a recording: no loss, no reopening
    xn::ProductionNode recordingPlayer;
    std::string cameraName;          // "vendor/name" of the open camera (camsrc::cameraName)
    std::string openProblem;         // why no real camera opened, for the line that says so
    std::string firstFrameNotice;    // said with the camera's name at the next connection's first frame
    XnCallbackHandle userCallbacks = nullptr;    // on userGenerator, while it is open
    XnCallbackHandle newDataCallback = nullptr;  // on depthGenerator, while it is open
    bool cameraNamed = false;        // the run's camera line has been printed

    // Wakes the worker when the depth node has a new frame (or when it is told to stop).
    std::mutex wakeMutex;
    std::condition_variable wake;
    bool newDataSignalled = false;
    std::chrono::steady_clock::time_point signalledAt;  // under wakeMutex: the latest new-data event
    static void XN_CALLBACK_TYPE onNewData(XnNodeHandle, void* cookie);

    // Set by the worker when a connection goes; update() clears the maps on the main thread.
    std::atomic<bool> clearPending{false};
    std::atomic<uint64_t> reconnects{0};  // the worker's "Camera reopened" lines

    // One user's results of a frame, made by the worker.
    struct UserResult {
        uint32_t id = 0;
        unsigned char* mask = nullptr;   // kPixels bytes, owned
        ofxCvBlob blob;
        bool found = false;
        ofPoint centerOfMass;
    };
    // A user event of the worker's own camera, applied with the frame it came in.
    struct UserEvent {
        uint32_t id;
        bool isNew;
    };
    // Everything one frame hands over. Two of them circulate: the worker's and the published
    // one, swapped under the lock; update() copies the published one into the public buffers.
    struct FrameSet {
        unsigned short* depth = nullptr;
        unsigned char* color = nullptr;
        unsigned char* gray = nullptr;
        unsigned char* users = nullptr;
        unsigned short* labels = nullptr;
        std::vector<uint32_t> userIds;
        std::vector<UserResult> results;
        std::vector<UserEvent> events;   // since the previous published frame
        FrameTimes times;
        void allocate();
        void release();
        void swapMaps(FrameSet& other);
    };
    FrameSet working;                    // the worker's
    FrameSet published;                  // under the lock
    bool publishedFresh = false;         // under the lock: published holds a frame not yet shown
    std::atomic<bool> freshHint{false};  // the same, read without the lock to skip it
    bool shownGrayIsHistogram = false;
    ofFrameHold frameHold;
    bool frameNew = false;               // main thread: the last update() took a frame
    uint64_t frameNumber = 0;            // main thread: frames taken by update()
    FrameTimes takenTimes;               // main thread: the frame taken last
    std::atomic<std::thread::id> workerThread{};
    ofxCvGrayscaleImage contourImage;    // the worker's, never drawn (no texture)
    ofxCvContourFinder contourFinder;

    static void releaseResults(std::vector<UserResult>& results);
    friend void deliverUserEvent(uint32_t id, bool isNew);
    void receiveUserEvent(uint32_t id, bool isNew);
    void captureFrame();
    void publishFrame();
    void takePublishedFrame();
    void applyUserResults();

    bool ensureContext(bool announce);
    Opened openConnection(bool announce);
    Opened createCameraNodes(XnContext* handle, std::vector<XnNodeHandle>& held, bool announce);
    bool findNodes(bool announce);
    bool frameHasExpectedFormat();
    Capture captureRecording();
    Capture captureLive();
    bool fetchFrame();
    void announceFirstFrame();
    void loseConnection();
    bool reopenUntilOpened();
    bool sleepWhileRunning(std::chrono::milliseconds duration);
    void releaseNodes();
    void closeConnection();
};
