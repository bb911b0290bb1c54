// bench_camera: what the camera costs the main thread.
//
// 1. update()'s work per frame on virtual-room frames with 0, 1 and 4 people (hand-over copy,
//    linear and histogram grey, user map, one player per person), without OpenNI: the same
//    functions update() runs, fed the room's ground truth as the label map.
//    The same frame's user masks built one pass per user and in one pass for all.
// 2. Live: the real wrapper on data/SamplesConfig.xml (run from the project root with a
//    registry holding our module): for the first quarter of the time a probe takes the lock
//    every 0.2 ms and records how long it waited for the worker; then a 60 fps loop times, every
//    frame, how long the main thread waits to take the camera's lock and how long update()
//    takes, grouped by the number of players and by whether a new camera frame was taken over.
//    The virtual room has four people in view from about 37 s on.
//
// Prints milliseconds and the machine's load. A live group with fewer than 30 frames (and the
// lock's waits with fewer than 100) gets no figure, and the run fails.
// Usage: bench_camera [live seconds, default 60; 0 skips]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "DepthConversion.h"
#include "Figures.h"
#include "VirtualRoom.h"
#include "ofxDepthCamera.h"

ofxDepthCamera_Player* ofxDepthCamera::createPlayer() { return new ofxDepthCamera_Player(); }

namespace {

using Clock = std::chrono::steady_clock;
constexpr int W = ofxDepthCamera::kWidth, H = ofxDepthCamera::kHeight, N = W * H;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

using bench::median;
using bench::percentile;

constexpr size_t kNeededFrames = 30;  // per group of update() timings
constexpr size_t kNeededWaits = 100;  // for a 99th percentile of the lock's waits

int presentPeople(const scene::VirtualRoom& room, int frame) {
    int n = 0;
    for (const auto& p : room.people(frame)) n += p.present ? 1 : 0;
    return n;
}

void offline() {
    scene::VirtualRoom room;
    std::printf("update() work on virtual-room frames (no OpenNI), median of 200 runs, ms:\n");
    std::printf("  people  copy    linear  histogram  usermap+players  total(linear)\n");
    for (int wanted : {0, 1, 4}) {
        int frame = -1, most = 0, mostFrame = 0;
        for (int i = 0; i < room.loopFrames() && frame < 0; i += 5) {
            const int n = presentPeople(room, i);
            if (n == wanted) frame = i;
            if (n > most) {
                most = n;
                mostFrame = i;
            }
        }
        if (frame < 0) frame = mostFrame;
        const int people = presentPeople(room, frame);

        std::vector<uint16_t> depth(N), labels(N), depthCopy(N);
        std::vector<uint8_t> rgb(N * 3), rgbCopy(N * 3), truth(N), gray(N), users(N);
        std::vector<float> histogram(ofxdepthcamera::kHistogramBins);
        room.render(frame, depth.data(), rgb.data(), truth.data());
        for (int i = 0; i < N; ++i) labels[i] = truth[i];
        std::vector<std::unique_ptr<ofxDepthCamera_Player>> players;
        for (int id = 1; id <= people; ++id) {
            players.push_back(std::make_unique<ofxDepthCamera_Player>());
            players.back()->setup(nullptr, nullptr, id, W, H, users.data());
        }

        std::vector<double> copy, linear, hist, userMap, masksEach, masksOnce;
        std::vector<uint32_t> ids;
        std::vector<std::vector<uint8_t>> masks(people, std::vector<uint8_t>(N));
        std::vector<uint8_t*> maskPointers;
        for (int id = 1; id <= people; ++id) {
            ids.push_back(id);
            maskPointers.push_back(masks[id - 1].data());
        }
        for (int run = 0; run < 200; ++run) {
            auto t0 = Clock::now();
            std::memcpy(rgbCopy.data(), rgb.data(), rgb.size());
            std::memcpy(depthCopy.data(), depth.data(), depth.size() * 2);
            auto t1 = Clock::now();
            ofxdepthcamera::depthToGrayLinear(depthCopy.data(), gray.data(), N);
            auto t2 = Clock::now();
            ofxdepthcamera::depthToGrayHistogram(depthCopy.data(), gray.data(), N, histogram.data());
            auto t3 = Clock::now();
            ofxdepthcamera::labelsToUserMap(labels.data(), depthCopy.data(), users.data(), N);
            for (auto& p : players) p->update();
            auto t4 = Clock::now();
            for (int k = 0; k < people; ++k) ofxdepthcamera::userMask(users.data(), ids[k], maskPointers[k], N);
            auto t5 = Clock::now();
            ofxdepthcamera::userMasks(users.data(), ids.data(), maskPointers.data(), people, N);
            auto t6 = Clock::now();
            masksEach.push_back(ms(t5 - t4));
            masksOnce.push_back(ms(t6 - t5));
            copy.push_back(ms(t1 - t0));
            linear.push_back(ms(t2 - t1));
            hist.push_back(ms(t3 - t2));
            userMap.push_back(ms(t4 - t3));
        }
        std::printf(
            "  %d       %.3f   %.3f   %.3f      %.3f            %.3f    masks: %.3f one pass each, %.3f one "
            "pass for all\n",
            people, median(copy), median(linear), median(hist), median(userMap),
            median(copy) + median(linear) + median(userMap), median(masksEach), median(masksOnce));
    }
}

void live(int seconds, bench::SampleCheck& check) {
    ofxDepthCamera camera;
    camera.setup();
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (!camera.frameReady && camera.isThreadRunning() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!camera.frameReady) {
        std::printf(
            "live: no camera frame (is OPEN_NI_INSTALL_PATH set to a registry with our module, "
            "and the working directory the project root?)\n");
        check.enough("live", 0, kNeededFrames);
        return;
    }

    // First a quarter of the time with no update() in the way: a probe takes the lock every
    // 0.2 ms; a wait means the worker held it, and the wait lasts until the worker lets go.
    const auto probeEnd = Clock::now() + (deadline - Clock::now()) / 4;
    std::vector<double> holds;
    while (Clock::now() < probeEnd) {
        const auto t0 = Clock::now();
        camera.lock();
        const double waited = ms(Clock::now() - t0);
        camera.unlock();
        if (waited > 0.5) holds.push_back(waited);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }

    // Then update() as the frame loop calls it, while the room fills up. The wait for the lock
    // is timed on its own right before update(), at the frame loop's pace.
    std::map<size_t, std::vector<double>> fresh, repeated;
    std::vector<double> waits, waitsFour;
    while (Clock::now() < deadline) {
        const auto t0 = Clock::now();
        camera.lock();
        const double waited = ms(Clock::now() - t0);
        const size_t players = camera.players.size();
        camera.unlock();
        waits.push_back(waited);
        if (players == 4) waitsFour.push_back(waited);
        const auto t1 = Clock::now();
        camera.update();
        const double took = ms(Clock::now() - t1);
        (camera.isFrameNew() ? fresh : repeated)[players].push_back(took);
        std::this_thread::sleep_for(std::chrono::milliseconds(16));  // a 60 fps frame loop
    }

    std::printf("live update() on the main thread, ms (frames with a new camera frame | without):\n");
    std::printf("  players  new: frames  median  p90     | repeated: frames  median  p90\n");
    std::map<size_t, bool> seen;
    for (const auto& entry : fresh) seen[entry.first] = true;
    for (const auto& entry : repeated) seen[entry.first] = true;
    for (const auto& entry : seen) {
        const std::vector<double>& a = fresh[entry.first];
        const std::vector<double>& b = repeated[entry.first];
        const std::string group = "  " + std::to_string(entry.first) + " players, ";
        if (!check.enough(group + "new", a.size(), kNeededFrames) ||
            !check.enough(group + "repeated", b.size(), kNeededFrames)) {
            continue;
        }
        std::printf("  %zu        %-11zu  %.3f   %.3f   | %-16zu  %.3f   %.3f\n", entry.first, a.size(), median(a),
                    percentile(a, 0.9), b.size(), median(b), percentile(b, 0.9));
    }
    if (check.enough("lock waits, all frames", waits.size(), kNeededWaits) &&
        check.enough("lock waits, four players", waitsFour.size(), kNeededWaits)) {
        std::printf(
            "main thread's wait for the camera lock, ms: all frames p50 %.4f p99 %.4f max %.4f (%zu); "
            "with four players p50 %.4f p99 %.4f max %.4f (%zu)\n",
            percentile(waits, 0.5), percentile(waits, 0.99), percentile(waits, 1.0), waits.size(),
            percentile(waitsFour, 0.5), percentile(waitsFour, 0.99), percentile(waitsFour, 1.0), waitsFour.size());
    }
    std::printf("probe: waits over 0.5 ms for the worker's lock: %zu, median %.2f, p90 %.2f\n", holds.size(),
                median(holds), percentile(holds, 0.9));
}

void printLoad(const char* when) {
    FILE* file = std::fopen("/proc/loadavg", "r");
    char text[128] = "?";
    if (file) {
        if (!std::fgets(text, sizeof(text), file)) text[0] = 0;
        std::fclose(file);
    }
    std::printf("load average %s (%u cores): %s", when, std::thread::hardware_concurrency(), text);
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    printLoad("at start");
    offline();
    bench::SampleCheck check;
    if (seconds > 0) live(seconds, check);
    printLoad("at end");
    return check.status();
}
