// Memory over camera reconnects: the stand-in real camera (tests/openni/module/
// FakeSensorModule.cpp) is unplugged and plugged back again and again while the wrapper runs,
// as over weeks at an installation. Memory is counted as the heap bytes in use (the allocator's
// own count, under the sanitizers theirs) and as the process's threads, not as resident size,
// which the allocator's caching blurs.
#include <gtest/gtest.h>

#include <dirent.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers' allocator count (GCC ships their runtime, not this header of theirs).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "CameraTestSupport.h"

namespace {

using namespace camtest;

long long heapInUse() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
#endif
}

// The worker may still be destroying the connection's nodes (megabytes of buffers) when the
// wrapper already reports the camera gone: the heap is read once it has stopped changing.
long long settledHeapInUse() {
    long long last = heapInUse();
    for (int k = 0; k < 50; ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const long long now = heapInUse();
        if (now == last) break;
        last = now;
    }
    return last;
}

// Threads of this process, all of them or those with the given name.
int threadCount(const std::string& name = "") {
    int count = 0;
    DIR* tasks = opendir("/proc/self/task");
    while (dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        count += name.empty() || readFile(std::string("/proc/self/task/") + entry->d_name + "/comm") == name + "\n";
    }
    closedir(tasks);
    return count;
}

size_t playerCount(ofxDepthCamera& camera) {
    camera.lock();
    const size_t count = camera.players.size();
    camera.unlock();
    return count;
}

class CameraReconnects : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::make_unique<ScratchDir>();
        dir->writeConfig(readFile(PROJECT_DATA_DIR "/SamplesConfig.xml"));
        control = dir->path() + "/standin-control";
        tell("");
        setenv("SNOWSCENE_STANDIN_CONTROL", control.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("SNOWSCENE_STANDIN_CONTROL");
        dir.reset();
    }
    void tell(const std::string& words) { std::ofstream(control) << words << "\n"; }

    // Unplugged (updates fail, the camera is no longer listed) until the wrapper has let it go,
    // then plugged back until its people are on the map again. Returns the heap in use while
    // unplugged: with no camera, no people and no frame, the same whatever went before.
    long long reconnect(TestCamera& camera) {
        tell("error absent");
        waitUntil([&] {
            camera.update();
            return !camera.frameReady && threadCount("vcam-clock") == 0;  // its nodes are gone
        });
        const long long unplugged = settledHeapInUse();
        tell("");
        waitUntil([&] {
            camera.update();
            return camera.frameReady && playerCount(camera) > 0;
        });
        return unplugged;
    }

    std::unique_ptr<ScratchDir> dir;
    std::string control;
};

// The first reconnects may fill caches (OpenNI's, the allocator's); after them every reconnect
// must give back what it took. (libOpenNI keeps about 2.4 KB each time it runs the configuration
// file, which the margin allows.) A leak of the size once seen (about 300 KB a reconnect) would
// show many times over the margin.
TEST_F(CameraReconnects, MemoryStaysFlatOverReconnects) {
    constexpr int kWarmUp = 2;
    constexpr int kMeasured = 4;  // heap compared between the unplugged states after kWarmUp and after these
    constexpr long long kMarginPerReconnect = 16 * 1024;
    StdoutCapture capture;
    capture.start();
    auto camera = std::make_unique<TestCamera>();
    camera->setup();
    waitUntil([&] {
        camera->update();
        return camera->frameReady && playerCount(*camera) > 0;
    });
    long long heapBefore = 0;
    for (int k = 0; k < kWarmUp; ++k) heapBefore = reconnect(*camera);
    const int threadsBefore = threadCount();
    long long heapAfter = 0;
    for (int k = 0; k < kMeasured; ++k) heapAfter = reconnect(*camera);
    const int threadsAfter = threadCount();
    camera.reset();
    const std::string out = capture.stop();

    const long long growth = (heapAfter - heapBefore) / kMeasured;
    std::fprintf(stderr, "heap in use %lld -> %lld bytes: %+lld bytes a reconnect\n", heapBefore, heapAfter, growth);
    RecordProperty("heap_growth_per_reconnect", std::to_string(growth));
    EXPECT_LT(growth, kMarginPerReconnect);
    EXPECT_EQ(threadsAfter, threadsBefore);
    size_t reopened = 0;
    for (size_t at = out.find("Camera reopened: "); at != std::string::npos; at = out.find("Camera reopened: ", at + 1)) {
        ++reopened;
    }
    EXPECT_EQ(reopened, static_cast<size_t>(kWarmUp + kMeasured)) << out;
}

}  // namespace
