// The real program under Xvfb with a stand-in real camera (tests/openni/FakeSensorModule.cpp,
// registered beside our module) that is told, through its control file, to stop its frames and
// later to resume them: the people go from the screen when the camera is lost and come back
// without a restart, and Escape still ends the program while the camera is lost.
//
// Time-outs here only stop a hang; the times measured are printed, never asserted.

#include "Display.h"
#include "SceneProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kWindowTimeoutMs = 30000;
constexpr int kExitTimeoutMs = 5000;          // far above the second Escape may take
constexpr double kWatchTimeoutSeconds = 120;  // only stops a hang
constexpr long kPeopleShown = 5000;           // silhouette pixels: somebody is on screen
constexpr long kNobodyShown = 1000;           // fewer than this: nobody (the notice's text is a few hundred)

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

struct Rgb {
    int r, g, b;
};
const Rgb kNight{20, 40, 90};  // the test backgrounds

Rgb whiteOver(Rgb under, int alpha) {
    auto mix = [alpha](int u) { return u + (255 - u) * alpha / 255; };
    return {mix(under.r), mix(under.g), mix(under.b)};
}

bool near(const unsigned char* p, Rgb c, int tolerance) {
    return std::abs(p[0] - c.r) <= tolerance && std::abs(p[1] - c.g) <= tolerance && std::abs(p[2] - c.b) <= tolerance;
}

// Pixels of a silhouette's translucent fill over the background (or over a dust mote on it).
long silhouettePixels(const Screenshot& shot) {
    const Rgb fill = whiteOver(kNight, 120);
    const Rgb fillOverMote = whiteOver(whiteOver(kNight, 40), 120);
    long count = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            if (near(shot.at(x, y), fill, 4) || near(shot.at(x, y), fillOverMote, 4)) ++count;
    return count;
}

// Polls `done` until it holds or the watch runs out (false).
bool watchUntil(SceneProcess& scene, const std::function<bool()>& done) {
    const Clock::time_point started = Clock::now();
    while (scene.running() && secondsSince(started) < kWatchTimeoutSeconds) {
        if (done()) return true;
        std::this_thread::sleep_for(200ms);
    }
    return false;
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST(CameraLostAndBack, PeopleLeaveWithTheCameraAndComeBackWithIt) {
    if (!haveDisplay()) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    SceneWorkDir dir;
    dir.makeEmptyFolder("bgs");
    for (int i = 0; i < 2; ++i) {
        runCommand("convert -size 64x36 xc:'rgb(20,40,90)' " + dir.path() + "/data/bgs/night" + std::to_string(i) +
                   ".png");
    }
    dir.linkMedia("flakes");
    dir.linkMedia("sfx");
    dir.copyCameraConfig();
    const std::string control = dir.path() + "/standin-control";
    auto tell = [&](const std::string& words) { std::ofstream(control) << words << "\n"; };
    tell("");
    SceneProcess scene(dir, {"SNOWSCENE_STANDIN_CONTROL=" + control, "SNOWSCENE_VIRTUAL_SCRIPT=people",
                             "ALSOFT_DRIVERS=null"});
    ASSERT_TRUE(scene.waitForWindow(kWindowTimeoutMs)) << scene.output();

    long seen = 0;
    auto peopleShown = [&] { return (seen = silhouettePixels(scene.screenshot())) > kPeopleShown; };
    auto consoleSays = [&](const std::string& line, size_t times) {
        return [&, line, times] { return occurrences(scene.output(), line + "\n") >= times; };
    };
    const std::string lost = "Camera lost: trying to reopen it every 3 s";
    const std::string back = "Camera reopened: PrimeSense/SensorV2";

    ASSERT_TRUE(watchUntil(scene, peopleShown)) << "nobody came into view\n" << scene.output();
    std::printf("people shown: %ld silhouette pixels\n", seen);

    tell("stopped");
    ASSERT_TRUE(watchUntil(scene, consoleSays(lost, 1))) << scene.output();
    std::this_thread::sleep_for(500ms);  // a few frames drawn since
    seen = silhouettePixels(scene.screenshot());
    std::printf("camera lost: %ld silhouette pixels\n", seen);
    EXPECT_LT(seen, kNobodyShown) << "silhouettes stayed on screen without a camera";

    tell("");
    ASSERT_TRUE(watchUntil(scene, consoleSays(back, 1))) << scene.output();
    EXPECT_TRUE(watchUntil(scene, peopleShown)) << "nobody came back\n" << scene.output();
    std::printf("camera back: %ld silhouette pixels\n", seen);

    // Lost again, and closed while it is: Escape still ends the program at once.
    tell("stopped");
    ASSERT_TRUE(watchUntil(scene, consoleSays(lost, 2))) << scene.output();
    const Clock::time_point pressed = Clock::now();
    scene.pressKey("Escape");
    const int status = scene.waitForExit(kExitTimeoutMs);
    std::printf("Escape to exit with the camera lost: %.3f s\n", secondsSince(pressed));
    EXPECT_EQ(status, 0) << "-1: still running " << kExitTimeoutMs << " ms after Escape\n" << scene.output();

    const std::string console = scene.output();
    const std::string stalled = "UpdateData failed: A timeout has occurred when waiting for new data!";
    EXPECT_EQ(occurrences(console, stalled + "\n"), 2u) << console;
    EXPECT_EQ(occurrences(console, lost + "\n"), 2u) << console;
    EXPECT_EQ(occurrences(console, back + "\n"), 1u) << console;
    EXPECT_EQ(console.find("OF_ERROR"), std::string::npos) << console;
}

}  // namespace
