// A frame-rate counter that cannot start: its line, and capturing goes on. libOpenNI's
// xnFPSInit fails only when memory runs out, so this program puts its own in front of it
// (the executable's definition wins over the library's) and fails it on request.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <XnFPSCalculator.h>

#include <atomic>
#include <fstream>
#include <sstream>

#include "CameraTestSupport.h"

namespace {
std::atomic<bool> failFrameRateCounter{false};

// libOpenNI calls it too, for its own nodes; only the wrapper's call (from this executable) fails.
bool calledFromThisProgram(void* returnAddress) {
    Dl_info caller{}, self{};
    return dladdr(returnAddress, &caller) && dladdr(reinterpret_cast<void*>(&calledFromThisProgram), &self) &&
           caller.dli_fbase == self.dli_fbase;
}

}  // namespace

extern "C" XnStatus xnFPSInit(XnFPSData* fps, XnUInt32 samples) {
    if (failFrameRateCounter && calledFromThisProgram(__builtin_return_address(0))) return XN_STATUS_ALLOC_FAILED;
    using Real = XnStatus (*)(XnFPSData*, XnUInt32);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "xnFPSInit"));
    return real(fps, samples);
}

namespace {

using namespace camtest;

TEST(CameraFrameRateCounter, FailedStartIsReportedAndCapturingGoesOn) {
    ScratchDir dir;
    dir.writeConfig(readFile(PROJECT_DATA_DIR "/SamplesConfig.xml"));
    failFrameRateCounter = true;
    StdoutCapture capture;
    capture.start();
    {
        TestCamera camera;
        camera.setup();
        size_t players = 0;
        waitUntil([&] {
            camera.update();
            camera.lock();
            players = camera.players.size();
            camera.unlock();
            return camera.frameReady && players > 0;
        });
        EXPECT_TRUE(camera.isThreadRunning());
    }
    failFrameRateCounter = false;
    // The failure's one line, then the camera named at its first frame as every run does.
    EXPECT_EQ(capture.stop(), std::string("FPS Init failed: ") + xnGetStatusString(XN_STATUS_ALLOC_FAILED) +
                                  "\nCamera opened: Snowscene/Snowscene virtual camera (no hardware)\n");
}

}  // namespace
