// Several cameras on one wall: the real program under Xvfb with two cameras side by side. Two
// virtual cameras show the same room, so both halves of the screen show its people, each
// picture fitted in its half with its own shape (on a 1920x1080 screen and on a 3840x1080 one,
// a kiosk spanning two outputs). Then a stand-in real camera beside the virtual one is lost:
// its half empties, the virtual camera's people stay, and it comes back by itself. The same with
// two OpenNI 2 devices of our room's driver chosen by their sources (the second unplugged and
// plugged in again), and with two recordings side by side.
//
// Time-outs here only stop a hang; no time is asserted.

#include "Display.h"
#include "RoomRecording.h"
#include "SceneProcess.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

constexpr int kWindowTimeoutMs = 60000;
constexpr double kWatchTimeoutSeconds = 150;  // only stops a hang
constexpr long kPeopleShown = 3000;           // silhouette pixels in a part: somebody is there
constexpr long kNobodyShown = 600;            // fewer: nobody (stray matches on flakes)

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

// Pixels of a silhouette's translucent fill over the background (or over a dust mote on it)
// in the screenshot's columns [x0, x1) and rows [y0, y1).
long silhouettePixels(const Screenshot& shot, int x0, int x1, int y0, int y1) {
    const Rgb fill = whiteOver(kNight, 120);
    const Rgb fillOverMote = whiteOver(whiteOver(kNight, 40), 120);
    long count = 0;
    for (int y = y0; y < y1 && y < shot.height; ++y)
        for (int x = x0; x < x1 && x < shot.width; ++x)
            if (near(shot.at(x, y), fill, 4) || near(shot.at(x, y), fillOverMote, 4)) ++count;
    return count;
}

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

bool watchUntil(SceneProcess& scene, const std::function<bool()>& done) {
    const Clock::time_point started = Clock::now();
    while (scene.running() && secondsSince(started) < kWatchTimeoutSeconds) {
        if (done()) return true;
        std::this_thread::sleep_for(300ms);
    }
    return false;
}

void prepare(SceneWorkDir& dir) {
    dir.makeEmptyFolder("bgs");
    for (int i = 0; i < 2; ++i) {
        runCommand("convert -size 64x36 xc:'rgb(20,40,90)' " + dir.path() + "/data/bgs/night" + std::to_string(i) +
                   ".png");
    }
    dir.linkMedia("flakes");
    dir.linkMedia("sfx");
    dir.copyCameraConfig();
}

// An X server of its own, for a screen wider than the test display's; DISPLAY points at it
// while it lives.
class OwnDisplay {
public:
    OwnDisplay(int width, int height) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                   "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) return;
        const char* before = std::getenv("DISPLAY");
        previous_ = before ? before : "";
        setenv("DISPLAY", (":" + number).c_str(), 1);
        up_ = true;
    }
    ~OwnDisplay() {
        if (up_) setenv("DISPLAY", previous_.c_str(), 1);
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool up() const { return up_; }

private:
    pid_t pid_ = -1;
    bool up_ = false;
    std::string previous_;
};

// Both cameras' people, each in its own picture: the 4:3 picture fitted in each half of the
// screen, centred, and nothing of them outside the pictures.
void expectTwoPicturesSideBySide(int width, int height) {
    SceneWorkDir dir;
    prepare(dir);
    SceneProcess scene(dir, {"SNOWSCENE_VIRTUAL_SCRIPT=people", "ALSOFT_DRIVERS=null"},
                       {"--camera", "virtual,virtual", "--mute"});
    ASSERT_TRUE(scene.waitForWindow(kWindowTimeoutMs)) << scene.output();
    const double half = width / 2.0;
    const double scale = std::min(half / 640, height / 480.0);
    const int pictureWidth = static_cast<int>(640 * scale), pictureHeight = static_cast<int>(480 * scale);
    const int left0 = static_cast<int>((half - pictureWidth) / 2), top = (height - pictureHeight) / 2;
    const int right0 = static_cast<int>(half) + left0;
    long left = 0, right = 0, outside = 0;
    auto bothShown = [&] {
        const Screenshot shot = scene.screenshot();
        if (shot.width != width) return false;
        left = silhouettePixels(shot, left0 + 2, left0 + pictureWidth - 2, top + 2, top + pictureHeight - 2);
        right = silhouettePixels(shot, right0 + 2, right0 + pictureWidth - 2, top + 2, top + pictureHeight - 2);
        outside = silhouettePixels(shot, 0, left0 - 2, 0, height) +
                  silhouettePixels(shot, left0 + pictureWidth + 2, right0 - 2, 0, height) +
                  silhouettePixels(shot, right0 + pictureWidth + 2, width, 0, height) +
                  silhouettePixels(shot, 0, width, 0, top - 2) +
                  silhouettePixels(shot, 0, width, top + pictureHeight + 2, height);
        return left > kPeopleShown && right > kPeopleShown;
    };
    EXPECT_TRUE(watchUntil(scene, bothShown)) << "left " << left << ", right " << right << "\n" << scene.output();
    std::printf("%dx%d: pictures %dx%d at x %d and %d, y %d; silhouette pixels left %ld, right %ld, outside %ld\n",
                width, height, pictureWidth, pictureHeight, left0, right0, top, left, right, outside);
    EXPECT_LT(outside, kNobodyShown);
    scene.pressKey("Escape");
    EXPECT_EQ(scene.waitForExit(10000), 0) << scene.output();
}

TEST(CameraWall, TwoCamerasStandSideBySideOnAFullHdScreen) {
    if (!haveDisplay()) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    OwnDisplay screen(1920, 1080);
    ASSERT_TRUE(screen.up()) << "Xvfb did not start";
    expectTwoPicturesSideBySide(1920, 1080);
}

TEST(CameraWall, TwoCamerasStandSideBySideOnAScreenSpanningTwoOutputs) {
    if (!haveDisplay()) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    OwnDisplay screen(3840, 1080);
    ASSERT_TRUE(screen.up()) << "Xvfb did not start";
    expectTwoPicturesSideBySide(3840, 1080);
}

// Each half's silhouette pixels.
struct Halves {
    long left = 0, right = 0;
};
Halves halves(const SceneProcess& scene) {
    const Screenshot shot = scene.screenshot();
    return {silhouettePixels(shot, 0, 960, 0, 1080), silhouettePixels(shot, 960, 1920, 0, 1080)};
}

// Whether a console line starts with `start` and ends with `end`.
bool consoleHasLine(const std::string& console, const std::string& start, const std::string& end) {
    for (size_t at = console.find(start); at != std::string::npos; at = console.find(start, at + 1)) {
        if (at != 0 && console[at - 1] != '\n') continue;
        const std::string line = console.substr(at, console.find('\n', at) - at);
        if (line.size() >= end.size() && line.compare(line.size() - end.size(), end.size(), end) == 0) return true;
    }
    return false;
}

const std::string kLost = " lost: its part of the wall is empty until it comes back";

// Camera 1 is lost (`loseIt`) while camera 2's people stay drawn: the left half empties with the
// console line naming camera 1 (`named`: the start of its label), then `bringBack` and it comes
// back by itself. Nothing said of camera 2 being lost.
void expectLeftLostAndBack(SceneProcess& scene, const std::string& named, const std::function<void()>& loseIt,
                           const std::function<void()>& bringBack) {
    Halves seen;
    ASSERT_TRUE(watchUntil(scene,
                           [&] {
                               seen = halves(scene);
                               return seen.left > kPeopleShown && seen.right > kPeopleShown;
                           }))
        << "left " << seen.left << ", right " << seen.right << "\n"
        << scene.output();
    std::printf("both cameras: silhouette pixels left %ld, right %ld\n", seen.left, seen.right);

    loseIt();
    ASSERT_TRUE(watchUntil(scene, [&] { return consoleHasLine(scene.output(), named, kLost); })) << scene.output();
    // The other camera's people walk on while this one stays lost.
    EXPECT_TRUE(watchUntil(scene,
                           [&] {
                               std::this_thread::sleep_for(300ms);
                               seen = halves(scene);
                               return seen.left < kNobodyShown && seen.right > kPeopleShown;
                           }))
        << "left " << seen.left << ", right " << seen.right;
    std::printf("camera 1 lost: silhouette pixels left %ld, right %ld\n", seen.left, seen.right);

    bringBack();
    ASSERT_TRUE(watchUntil(scene, [&] { return consoleHasLine(scene.output(), named, ") back"); })) << scene.output();
    EXPECT_TRUE(watchUntil(scene,
                           [&] {
                               seen = halves(scene);
                               return seen.left > kPeopleShown;
                           }))
        << "nobody came back on the left\n"
        << scene.output();
    std::printf("camera 1 back: silhouette pixels left %ld, right %ld\n", seen.left, seen.right);
    scene.pressKey("Escape");
    EXPECT_EQ(scene.waitForExit(10000), 0) << scene.output();
    EXPECT_FALSE(consoleHasLine(scene.output(), "camera 2 (", kLost)) << scene.output();
}

// Run with the stand-in real camera's registry (tests/openni/FakeSensorModule.cpp), told
// through its control file to stop its frames and to resume them.
TEST(CameraWallLost, OneCameraLostEmptiesOnlyItsOwnPart) {
    if (!haveDisplay()) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    OwnDisplay screen(1920, 1080);
    ASSERT_TRUE(screen.up()) << "Xvfb did not start";
    SceneWorkDir dir;
    prepare(dir);
    const std::string control = dir.path() + "/standin-control";
    auto tell = [&](const std::string& words) { std::ofstream(control) << words << "\n"; };
    tell("");
    SceneProcess scene(
        dir, {"SNOWSCENE_STANDIN_CONTROL=" + control, "SNOWSCENE_VIRTUAL_SCRIPT=people", "ALSOFT_DRIVERS=null"},
        {"--camera", "real,virtual", "--mute"});
    ASSERT_TRUE(scene.waitForWindow(kWindowTimeoutMs)) << scene.output();
    expectLeftLostAndBack(
        scene, "camera 1 (real, PrimeSense/SensorV2)", [&] { tell("stopped"); }, [&] { tell(""); });
}

// Run with our room's OpenNI 2 driver listing two devices (SNOWSCENE_ROOM_DEVICES=2 and the
// private libOpenNI2 layout from ctest), each chosen by its source; the driver's control file
// unplugs the second and plugs it in again. Here the second device stands on the left.
TEST(CameraWallOpenNI2, TwoDevicesSideBySideAndOneUnpluggedAndBack) {
    if (!haveDisplay()) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    OwnDisplay screen(1920, 1080);
    ASSERT_TRUE(screen.up()) << "Xvfb did not start";
    SceneWorkDir dir;
    prepare(dir);
    const std::string control = dir.path() + "/room-control";
    auto tell = [&](const std::string& words) { std::ofstream(control) << words << "\n"; };
    tell("");
    SceneProcess scene(dir, {"SNOWSCENE_ONI2_CONTROL=" + control, "SNOWSCENE_ROOM_DEVICES=2", "ALSOFT_DRIVERS=null"},
                       {"--camera", "snowscene://virtual-room-2,snowscene://virtual-room", "--mute"});
    ASSERT_TRUE(scene.waitForWindow(kWindowTimeoutMs)) << scene.output();
    expectLeftLostAndBack(
        scene, "camera 1 (snowscene://virtual-room-2", [&] { tell("absent-2"); }, [&] { tell(""); });
}

// Two recordings of the room, made here, each in its half of the screen.
TEST(CameraWallRecordings, TwoRecordingsSideBySide) {
    if (!haveDisplay()) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    OwnDisplay screen(1920, 1080);
    ASSERT_TRUE(screen.up()) << "Xvfb did not start";
    SceneWorkDir dir;
    prepare(dir);
    const std::string a = dir.path() + "/a.oni", b = dir.path() + "/b.oni";
    ASSERT_TRUE(camtest::writeRoomRecording(a));
    ASSERT_EQ(runCommand("cp " + a + " " + b + " && echo copied"), "copied\n");
    SceneProcess scene(dir, {"ALSOFT_DRIVERS=null"}, {"--camera", a + "," + b, "--mute"});
    ASSERT_TRUE(scene.waitForWindow(kWindowTimeoutMs)) << scene.output();
    Halves most;
    ASSERT_TRUE(watchUntil(scene,
                           [&] {
                               const Halves now = halves(scene);
                               most.left = std::max(most.left, now.left);
                               most.right = std::max(most.right, now.right);
                               return most.left > kPeopleShown && most.right > kPeopleShown;
                           }))
        << "left " << most.left << ", right " << most.right << "\n"
        << scene.output();
    std::printf("two recordings: most silhouette pixels left %ld, right %ld\n", most.left, most.right);
    scene.pressKey("Escape");
    EXPECT_EQ(scene.waitForExit(10000), 0) << scene.output();
}

}  // namespace
