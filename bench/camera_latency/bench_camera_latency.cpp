// Latency per depth source: from a depth frame's arrival to the buffer swap of the first drawn
// frame that shows it, through the real camera wrapper, under a GL loop paced like the program's
// (60 fps limiter) that draws the
// grey depth picture (the scene's camera view) and swaps.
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
// Run from the project root with the stand-in camera's registry and the room's OpenNI 2 layout
// (both made by ctest), see README.md.
#include <GL/freeglut.h>
#include <OpenNI.h>
#include <XnOpenNI.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Figures.h"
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
    OpenNI1Reader(const char* vendor, Arrivals& arrivals) : arrivals_(arrivals) {
        xnInit(&context_);
        XnNodeQuery* query = nullptr;
        xnNodeQueryAllocate(&query);
        xnNodeQuerySetVendor(query, vendor);
        xnCreateAnyProductionTree(context_, XN_NODE_TYPE_DEPTH, query, &depth_, nullptr);
        xnNodeQueryFree(query);
        xnSetMirror(depth_, TRUE);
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
constexpr std::chrono::milliseconds kLoopPeriod{16};  // the frame loop's limiter at 60 fps

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The steps of a frame's way, as the wrapper stamps them, then the swap.
constexpr int kSteps = 7;
const char* const kStepNames[kSteps] = {"to the wrapper's event", "wait for worker", "node update", "capture", "publish",
                                        "wait for update()", "draw+swap"};

struct Figures {
    std::vector<double> total, toTaken, toSwap;  // ms
    std::vector<double> steps[kSteps];           // ms, per matched frame
    int unmatched = 0;
};

// The wrapper on `choice` under a 60 fps loop for `seconds`.
Figures measure(CameraKind kind, Arrivals& arrivals, double seconds) {
    Figures figures;
    ofxDepthCamera camera;
    CameraChoice choice;
    choice.kind = kind;
    camera.setCameraChoice(choice);
    camera.setup();
    const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    Clock::time_point lastTurn = Clock::now();
    while (Clock::now() < end) {
        glutMainLoopEvent();
        camera.update();
        const bool took = camera.isFrameNew();
        const Clock::time_point takenAt = Clock::now();
        const ofxDepthCamera::FrameTimes times = camera.getFrameTimes();
        uint64_t hash = 0;
        if (took) hash = hashOf(camera.depthPixels);
        glClear(GL_COLOR_BUFFER_BIT);
        glRasterPos2f(-1, 1);
        glPixelZoom(1, -1);
        glDrawPixels(W, H, GL_LUMINANCE, GL_UNSIGNED_BYTE, camera.grayPixels);
        glutSwapBuffers();
        glFinish();
        const Clock::time_point swapped = Clock::now();
        if (took) {
            Clock::time_point arrived;
            if (arrivals.find(hash, arrived)) {
                figures.total.push_back(ms(swapped - arrived));
                figures.toTaken.push_back(ms(takenAt - arrived));
                figures.toSwap.push_back(ms(swapped - takenAt));
                const Clock::time_point marks[kSteps + 1] = {arrived,        times.arrived,   times.woke,
                                                             times.updated,  times.captured,  times.published,
                                                             times.taken,    swapped};
                for (int k = 0; k < kSteps; ++k) figures.steps[k].push_back(ms(marks[k + 1] - marks[k]));
            } else {
                ++figures.unmatched;
            }
        }
        // Paced as the program's frame loop paces itself: whole milliseconds, at least 16 from the
        // end of one turn's sleep to the next. (A grid of exactly 1/60 s would hold the loop's turns
        // at one phase of the camera's 30 frames a second for the whole run, and each run's median
        // would depend on where that phase happened to fall.)
        const auto sinceTurn = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastTurn);
        if (sinceTurn < kLoopPeriod) std::this_thread::sleep_for(kLoopPeriod - sinceTurn);
        lastTurn = Clock::now();
    }
    return figures;
}

void report(const char* source, const Figures& f, bench::SampleCheck& check) {
    if (!check.enough(std::string(source) + " (" + std::to_string(f.unmatched) + " unmatched)", f.total.size(),
                      kNeededFrames)) {
        return;
    }
    std::printf("%-22s frames %4zu  arrival->swap median %6.1f p99 %6.1f ms | arrival->taken median %6.1f p99 %6.1f | "
                "taken->swap median %5.1f p99 %5.1f | unmatched %d\n",
                source, f.total.size(), bench::median(f.total), bench::percentile(f.total, 0.99), bench::median(f.toTaken),
                bench::percentile(f.toTaken, 0.99), bench::median(f.toSwap), bench::percentile(f.toSwap, 0.99), f.unmatched);
    // Each step: median and p99 over all frames, then its median over the slowest 5 %.
    const double slow = bench::percentile(f.total, 0.95);
    std::printf("%-22s steps, ms (median / p99 | median of the slowest 5 %%):", "");
    for (int k = 0; k < kSteps; ++k) {
        std::vector<double> tail;
        for (size_t i = 0; i < f.total.size(); ++i) {
            if (f.total[i] >= slow) tail.push_back(f.steps[k][i]);
        }
        std::printf(" %s %.1f/%.1f|%.1f;", kStepNames[k], bench::median(f.steps[k]), bench::percentile(f.steps[k], 0.99),
                    bench::median(tail));
    }
    std::printf("\n");
    // The floor: what every frame must pass through, measured here (the node update with the
    // tracker, the capture, drawing and the swap), plus the wait for the 60 fps loop's next
    // turn, which no frame can skip: half a display period on average, a whole one at worst.
    std::vector<double> work;
    for (size_t i = 0; i < f.total.size(); ++i) work.push_back(f.steps[2][i] + f.steps[3][i] + f.steps[6][i]);
    const double floorMedian = bench::median(work) + kDisplayPeriod / 2;
    const double floorP99 = bench::percentile(work, 0.99) + kDisplayPeriod;
    std::printf("%-22s floor median %.1f p99 %.1f ms; arrival->swap / floor: median %.2f p99 %.2f\n", "", floorMedian,
                floorP99, bench::median(f.total) / floorMedian, bench::percentile(f.total, 0.99) / floorP99);
}

void tell(const char* variable, const char* word) {
    if (const char* path = std::getenv(variable)) std::ofstream(path) << word << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 20;
    if (!std::getenv("OPEN_NI_INSTALL_PATH") || !std::getenv("SNOWSCENE_STANDIN_CONTROL") ||
        !std::getenv("SNOWSCENE_ONI2_CONTROL")) {
        std::fprintf(stderr, "bench_camera_latency: set OPEN_NI_INSTALL_PATH, LD_LIBRARY_PATH, SNOWSCENE_STANDIN_CONTROL "
                             "and SNOWSCENE_ONI2_CONTROL (see bench/camera_latency/README.md)\n");
        return 2;
    }
    tell("SNOWSCENE_STANDIN_CONTROL", "");
    tell("SNOWSCENE_ONI2_CONTROL", "");
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB);
    glutInitWindowSize(W, H);
    glutCreateWindow("bench_camera_latency");
    glutDisplayFunc([] {});  // drawing happens in the measured loop
    std::printf("load before: %s\n", bench::loadAverage().c_str());
    bench::SampleCheck check;

    {
        Arrivals arrivals;
        OpenNI1Reader reader("Snowscene", arrivals);
        report("virtual room", measure(CameraKind::Virtual, arrivals, seconds), check);
    }
    {
        tell("SNOWSCENE_STANDIN_CONTROL", "absent");  // real then means the OpenNI 2 camera
        Arrivals arrivals;
        OpenNI2Reader reader(arrivals);
        report("OpenNI 2 (bridged)", measure(CameraKind::Real, arrivals, seconds), check);
        tell("SNOWSCENE_STANDIN_CONTROL", "");
    }
    {
        Arrivals arrivals;
        OpenNI1Reader reader("PrimeSense", arrivals);
        report("OpenNI 1 (stand-in)", measure(CameraKind::Real, arrivals, seconds), check);
    }
    std::printf("load after: %s\n", bench::loadAverage().c_str());
    return check.status();
}
