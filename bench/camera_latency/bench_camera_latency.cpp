// Latency per depth source: from a depth frame's arrival to the buffer swap of the first drawn
// frame that shows it, through the real camera wrapper, under the program's own frame loop (its
// 60 fps limiter and its hold for a camera frame on its way; --without-hold leaves the hold
// out), with an update() that takes the newest frame and a draw() of its grey depth picture
// (the scene's camera view).
//
// Arrival is stamped by a second reader of the same frames in this process: for the virtual
// camera and the OpenNI 1 stand-in camera, a second OpenNI 1 context on the same module (one
// clock per module, so the same frames at the same moments), stamped in its new-data event
// (matched to the frame by its timestamp); for
// the OpenNI 2 camera, OpenNI 2's own frame callback on the device, before the bridge converts
// anything. Frames are matched by a hash of their depth map. A new frame is one update() took
// (isFrameNew()); the wrapper's own times of each frame split the way into its steps, and the
// slowest twentieth of the frames is shown split the same way: where late frames wait.
// Each source's figures are also set against its floor, measured in the same run. A source with
// fewer than 300 matched frames gets no figure, and the run fails.
//
// --two-cameras: the virtual room alone, then the virtual wall's two views (two wrappers, as
// --camera virtual,virtual opens them) running at once in one loop, each timed against a
// reader of its own view; the loop holds for camera 1's frames, as the scene's does. Each
// camera's line also gives its capture thread's CPU time per frame taken (the user tracker
// runs on that thread).
//
// Run from the project root with the stand-in camera's registry and the room's OpenNI 2 layout
// (both made by ctest), see README.md.
#include <GL/gl.h>
#include <OpenNI.h>
#include <XnOpenNI.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

#include "Figures.h"
#include "ofAppGlutWindow.h"
#include "ofAppRunner.h"
#include "ofWindowServices.h"
#include "ofxDepthCamera.h"

ofxDepthCamera_Player* ofxDepthCamera::createPlayer() { return new ofxDepthCamera_Player(); }

namespace {

using Clock = std::chrono::steady_clock;
constexpr int W = 640, H = 480;

uint64_t hashOf(const uint16_t* depth) {
    uint64_t h = 1469598103934665603ull;
    for (int i = 0; i < W * H; ++i) h = (h ^ depth[i]) * 1099511628211ull;
    return h;
}

// Arrival times of frames by the hash of their (mirrored, as the scene's configuration asks)
// depth map.
class Arrivals {
public:
    void add(uint64_t hash, Clock::time_point when) {
        std::lock_guard<std::mutex> guard(lock_);
        times_.emplace(hash, when);
        if (times_.size() > 600) times_.clear();  // old frames are never looked up again
    }
    bool find(uint64_t hash, Clock::time_point& when) {
        std::lock_guard<std::mutex> guard(lock_);
        auto it = times_.find(hash);
        if (it == times_.end()) return false;
        when = it->second;
        return true;
    }

private:
    std::mutex lock_;
    std::map<uint64_t, Clock::time_point> times_;
};

// A second OpenNI 1 reader of one vendor's Depth node.
class OpenNI1Reader {
public:
    // `view` of `views`: the virtual wall's view this reader sees, as the wrapper on it does.
    OpenNI1Reader(const char* vendor, Arrivals& arrivals, int view = 0, int views = 1) : arrivals_(arrivals) {
        xnInit(&context_);
        XnNodeQuery* query = nullptr;
        xnNodeQueryAllocate(&query);
        xnNodeQuerySetVendor(query, vendor);
        xnCreateAnyProductionTree(context_, XN_NODE_TYPE_DEPTH, query, &depth_, nullptr);
        xnNodeQueryFree(query);
        xnSetMirror(depth_, TRUE);
        if (views > 1 && xnSetIntProperty(depth_, "WallViews", static_cast<XnUInt64>(views)) == XN_STATUS_OK)
            xnSetIntProperty(depth_, "WallView", static_cast<XnUInt64>(view));
        XnCallbackHandle handle;
        xnRegisterToNewDataAvailable(depth_, onNewData, this, &handle);
        xnStartGeneratingAll(context_);
        thread_ = std::thread([this] { run(); });
    }
    ~OpenNI1Reader() {
        running_ = false;
        thread_.join();
        xnShutdown(context_);
    }

private:
    // The event names no frame, and OpenNI may wake the reader's wait before this handler has
    // run: a single "latest event" stamp then went to the frame before it, one camera period
    // early. So each event is kept under the timestamp of the frame it announces, and a frame
    // read before its event counts from the read.
    static void XN_CALLBACK_TYPE onNewData(XnNodeHandle node, void* cookie) {
        auto* reader = static_cast<OpenNI1Reader*>(cookie);
        const Clock::time_point now = Clock::now();
        XnUInt64 timestamp = 0;
        if (!xnIsNewDataAvailable(node, &timestamp)) return;
        std::lock_guard<std::mutex> guard(reader->eventsLock_);
        reader->events_.emplace(timestamp, now);
        if (reader->events_.size() > 600) reader->events_.clear();
    }
    void run() {
        while (running_) {
            if (xnWaitOneUpdateAll(context_, depth_) != XN_STATUS_OK) continue;
            Clock::time_point when = Clock::now();
            {
                std::lock_guard<std::mutex> guard(eventsLock_);
                auto it = events_.find(xnGetTimestamp(depth_));
                if (it != events_.end()) when = std::min(when, it->second);
            }
            arrivals_.add(hashOf(xnGetDepthMap(depth_)), when);
        }
    }
    Arrivals& arrivals_;
    XnContext* context_ = nullptr;
    XnNodeHandle depth_ = nullptr;
    std::mutex eventsLock_;
    std::map<XnUInt64, Clock::time_point> events_;  // event times by frame timestamp
    std::atomic<bool> running_{true};
    std::thread thread_;
};

// OpenNI 2's own callback on the room's device.
class OpenNI2Reader : public openni::VideoStream::NewFrameListener {
public:
    explicit OpenNI2Reader(Arrivals& arrivals) : arrivals_(arrivals) {
        openni::OpenNI::initialize();
        device_.open("snowscene://virtual-room");
        stream_.create(device_, openni::SENSOR_DEPTH);
        stream_.addNewFrameListener(this);
        stream_.start();
    }
    ~OpenNI2Reader() override {
        stream_.removeNewFrameListener(this);
        stream_.stop();
        stream_.destroy();
        device_.close();
        openni::OpenNI::shutdown();
    }
    void onNewFrame(openni::VideoStream& stream) override {
        const Clock::time_point when = Clock::now();
        openni::VideoFrameRef frame;
        if (stream.readFrame(&frame) != openni::STATUS_OK || frame.getWidth() != W) return;
        const auto* depth = static_cast<const uint16_t*>(frame.getData());
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) mirrored_[y * W + x] = depth[y * W + (W - 1 - x)];
        }
        arrivals_.add(hashOf(mirrored_.data()), when);
    }

private:
    Arrivals& arrivals_;
    openni::Device device_;
    openni::VideoStream stream_;
    std::vector<uint16_t> mirrored_ = std::vector<uint16_t>(W * H);
};

constexpr size_t kNeededFrames = 300;
constexpr double kDisplayPeriod = 1000.0 / 60;  // ms

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The steps of a frame's way, as the wrapper stamps them, then the swap.
constexpr int kSteps = 7;
const char* const kStepNames[kSteps] = {
    "to the wrapper's event", "wait for worker", "node update", "capture", "publish", "wait for update()", "draw+swap"};

struct Figures {
    std::vector<double> total, toTaken, toSwap;  // ms
    std::vector<double> steps[kSteps];           // ms, per matched frame
    int unmatched = 0;
    double framesDrawnPerSecond = 0;  // the loop's rate, which the hold must not pull below 60
    double captureCpuPerFrame = 0;    // ms of the capture thread's CPU per frame taken
};

// One camera's part of a run: its wrapper, the arrivals of its frames, and what was measured.
struct Measured {
    Measured(const CameraChoice& choice, Arrivals& arrivals) : arrivals(arrivals) { camera.setCameraChoice(choice); }
    ofxDepthCamera camera;
    Arrivals& arrivals;
    Figures figures;
    bool tookOne = false;
    double cpuAtFirst = 0;  // the capture thread's CPU (ms) when the first frame was taken
    uint64_t framesAtFirst = 0;
};

// CPU time of the capture thread of `camera` so far, in ms.
double captureThreadCpu(ofxDepthCamera& camera) {
    clockid_t clock;
    timespec now{};
    if (pthread_getcpuclockid(camera.workerHandle(), &clock) != 0 || clock_gettime(clock, &now) != 0) return 0;
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

// Takes each camera's newest frame in update() and draws its grey depth picture, side by side,
// as the camera view does.
class LatencyApp : public ofBaseApp {
public:
    explicit LatencyApp(std::vector<std::unique_ptr<Measured>>& cameras) : cameras(cameras), took(cameras.size()) {}
    void update() override {
        for (size_t i = 0; i < cameras.size(); ++i) {
            cameras[i]->camera.update();
            took[i] = cameras[i]->camera.isFrameNew();
        }
        takenAt = Clock::now();
    }
    void draw() override {
        const float width = static_cast<float>(W) / cameras.size(), height = static_cast<float>(H) / cameras.size();
        for (size_t i = 0; i < cameras.size(); ++i) cameras[i]->camera.grayImage.draw(i * width, 0, width, height);
    }

    std::vector<std::unique_ptr<Measured>>& cameras;
    std::vector<bool> took;
    Clock::time_point takenAt;
};

// The frame camera `m` took in the turn that just swapped at `swapped`.
void count(Measured& m, Clock::time_point takenAt, Clock::time_point swapped) {
    if (!m.tookOne) {  // the thread's CPU counts from here: opening the camera is left out
        m.tookOne = true;
        m.cpuAtFirst = captureThreadCpu(m.camera);
        m.framesAtFirst = m.camera.getFrameNumber();
    }
    Figures& figures = m.figures;
    Clock::time_point arrived;
    if (!m.arrivals.find(hashOf(m.camera.depthPixels), arrived)) {
        ++figures.unmatched;
        return;
    }
    const ofxDepthCamera::FrameTimes& times = m.camera.getFrameTimes();
    figures.total.push_back(ms(swapped - arrived));
    figures.toTaken.push_back(ms(takenAt - arrived));
    figures.toSwap.push_back(ms(swapped - takenAt));
    const Clock::time_point marks[kSteps + 1] = {arrived,        times.arrived,   times.woke,  times.updated,
                                                 times.captured, times.published, times.taken, swapped};
    for (int k = 0; k < kSteps; ++k) figures.steps[k].push_back(ms(marks[k + 1] - marks[k]));
}

// The wrappers of `cameras`, all at once, for `seconds`, under the program's own frame loop (its
// 60 fps limiter, and its hold for camera 1's frame on its way unless `hold` is false).
void measure(ofAppGlutWindow& window, std::vector<std::unique_ptr<Measured>>& cameras, bool hold, double seconds) {
    for (auto& m : cameras) m->camera.setup();
    LatencyApp app(cameras);
    window.attachApp(&app);
    ofSetFrameHold(hold ? &cameras.front()->camera.getFrameHold() : nullptr);
    const Clock::time_point end =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    const Clock::time_point start = Clock::now();
    int drawn = 0;
    while (Clock::now() < end) {
        window.stepFrame();
        ++drawn;
        glFinish();
        const Clock::time_point swapped = Clock::now();
        for (size_t i = 0; i < cameras.size(); ++i)
            if (app.took[i]) count(*cameras[i], app.takenAt, swapped);
    }
    const double perSecond = drawn / (ms(Clock::now() - start) / 1000);
    for (auto& m : cameras) {
        m->figures.framesDrawnPerSecond = perSecond;
        const uint64_t frames = m->camera.getFrameNumber() - m->framesAtFirst;
        if (m->tookOne && frames > 0)
            m->figures.captureCpuPerFrame = (captureThreadCpu(m->camera) - m->cpuAtFirst) / frames;
    }
    ofSetFrameHold(nullptr);
    window.attachApp(nullptr);
}

// One source alone, as before.
Figures measureOne(ofAppGlutWindow& window, CameraKind kind, bool hold, Arrivals& arrivals, double seconds) {
    CameraChoice choice;
    choice.kind = kind;
    std::vector<std::unique_ptr<Measured>> cameras;
    cameras.push_back(std::make_unique<Measured>(choice, arrivals));
    measure(window, cameras, hold, seconds);
    return cameras.front()->figures;
}

void report(const char* source, const Figures& f, bool hold, bench::SampleCheck& check) {
    if (!check.enough(std::string(source) + " (" + std::to_string(f.unmatched) + " unmatched)", f.total.size(),
                      kNeededFrames)) {
        return;
    }
    std::printf(
        "%-22s frames %4zu  arrival->swap median %6.1f p99 %6.1f ms | arrival->taken median %6.1f p99 %6.1f | "
        "taken->swap median %5.1f p99 %5.1f | unmatched %d | %.1f frames drawn a second | capture thread "
        "%.2f ms CPU a frame\n",
        source, f.total.size(), bench::median(f.total), bench::percentile(f.total, 0.99), bench::median(f.toTaken),
        bench::percentile(f.toTaken, 0.99), bench::median(f.toSwap), bench::percentile(f.toSwap, 0.99), f.unmatched,
        f.framesDrawnPerSecond, f.captureCpuPerFrame);
    // Each step: median and p99 over all frames, then its median over the slowest 5 %.
    const double slow = bench::percentile(f.total, 0.95);
    std::printf("%-22s steps, ms (median / p99 | median of the slowest 5 %%):", "");
    for (int k = 0; k < kSteps; ++k) {
        std::vector<double> tail;
        for (size_t i = 0; i < f.total.size(); ++i) {
            if (f.total[i] >= slow) tail.push_back(f.steps[k][i]);
        }
        std::printf(" %s %.1f/%.1f|%.1f;", kStepNames[k], bench::median(f.steps[k]),
                    bench::percentile(f.steps[k], 0.99), bench::median(tail));
    }
    std::printf("\n");
    // The floor: what every frame must pass through, measured here (the node update with the
    // tracker, the capture, drawing and the swap). Without the hold every frame also waits for
    // the loop's next turn: half a display period on average, a whole one at worst.
    std::vector<double> work;
    for (size_t i = 0; i < f.total.size(); ++i) work.push_back(f.steps[2][i] + f.steps[3][i] + f.steps[6][i]);
    const double turnWait = hold ? 0 : kDisplayPeriod;
    const double floorMedian = bench::median(work) + turnWait / 2;
    const double floorP99 = bench::percentile(work, 0.99) + turnWait;
    std::printf("%-22s floor median %.1f p99 %.1f ms; arrival->swap / floor: median %.2f p99 %.2f\n", "", floorMedian,
                floorP99, bench::median(f.total) / floorMedian, bench::percentile(f.total, 0.99) / floorP99);
}

// The virtual room alone, then the virtual wall's two views at once (as --camera
// virtual,virtual opens them), each against a reader of its own view.
void measureWall(ofAppGlutWindow& window, bool hold, double seconds, bench::SampleCheck& check) {
    {
        Arrivals arrivals;
        OpenNI1Reader reader("Snowscene", arrivals);
        report("one camera: virtual", measureOne(window, CameraKind::Virtual, hold, arrivals, seconds), hold, check);
    }
    Arrivals arrivals[2];
    OpenNI1Reader left("Snowscene", arrivals[0], 0, 2), right("Snowscene", arrivals[1], 1, 2);
    std::vector<std::unique_ptr<Measured>> cameras;
    for (int view = 0; view < 2; ++view) {
        CameraChoice choice;
        choice.kind = CameraKind::Virtual;
        choice.wallView = view;
        choice.wallViews = 2;
        cameras.push_back(std::make_unique<Measured>(choice, arrivals[view]));
    }
    measure(window, cameras, hold, seconds);
    report("two cameras: wall 1", cameras[0]->figures, hold, check);
    report("two cameras: wall 2", cameras[1]->figures, hold, check);
}

void tell(const char* variable, const char* word) {
    if (const char* path = std::getenv(variable)) std::ofstream(path) << word << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 20;
    bool hold = true, twoCameras = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--without-hold") {
            hold = false;
        } else if (std::string(argv[i]) == "--two-cameras") {
            twoCameras = true;
        } else {
            seconds = std::atof(argv[i]);
        }
    }
    if (!std::getenv("OPEN_NI_INSTALL_PATH") || !std::getenv("SNOWSCENE_STANDIN_CONTROL") ||
        !std::getenv("SNOWSCENE_ONI2_CONTROL") || seconds <= 0) {
        std::fprintf(stderr,
                     "usage: bench_camera_latency [seconds per source] [--without-hold] [--two-cameras], with "
                     "OPEN_NI_INSTALL_PATH, LD_LIBRARY_PATH, SNOWSCENE_STANDIN_CONTROL and SNOWSCENE_ONI2_CONTROL "
                     "set (see bench/camera_latency/README.md)\n");
        return 2;
    }
    tell("SNOWSCENE_STANDIN_CONTROL", "");
    tell("SNOWSCENE_ONI2_CONTROL", "");
    ofAppGlutWindow window;
    ofSetupOpenGL(&window, W, H, OF_WINDOW);
    ofSetFrameRate(60);
    std::printf("frame loop %s the hold for a camera frame on its way\n", hold ? "with" : "without");
    std::printf("load before: %s\n", bench::loadAverage().c_str());
    bench::SampleCheck check;
    if (twoCameras) {
        measureWall(window, hold, seconds, check);
        std::printf("load after: %s\n", bench::loadAverage().c_str());
        return check.status();
    }

    {
        Arrivals arrivals;
        OpenNI1Reader reader("Snowscene", arrivals);
        report("virtual room", measureOne(window, CameraKind::Virtual, hold, arrivals, seconds), hold, check);
    }
    {
        tell("SNOWSCENE_STANDIN_CONTROL", "absent");  // real then means the OpenNI 2 camera
        Arrivals arrivals;
        OpenNI2Reader reader(arrivals);
        report("OpenNI 2 (bridged)", measureOne(window, CameraKind::Real, hold, arrivals, seconds), hold, check);
        tell("SNOWSCENE_STANDIN_CONTROL", "");
    }
    {
        Arrivals arrivals;
        OpenNI1Reader reader("PrimeSense", arrivals);
        report("OpenNI 1 (stand-in)", measureOne(window, CameraKind::Real, hold, arrivals, seconds), hold, check);
    }
    std::printf("load after: %s\n", bench::loadAverage().c_str());
    return check.status();
}
