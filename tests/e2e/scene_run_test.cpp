// The real program under Xvfb, with the virtual camera and OpenAL Soft writing its mix to
// mix.wav in the working folder: what the screen shows and what is heard with people in the
// room and with the room empty, Escape, and the refusal to run without backgrounds.
//
// Each suite runs the program once (in SetUpTestSuite) and its cases check what was seen.
// Time-outs here only stop a hang; the times measured are printed, never asserted.

#include "Display.h"
#include "SceneProcess.h"
#include "WaveLevels.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kWindowTimeoutMs = 30000;
constexpr int kExitTimeoutMs = 5000;        // far above the second Escape may take
constexpr double kWatchTimeoutSeconds = 180;  // only stops a hang: the first impact came after 8 to 25 s
// Frames the empty room is watched for: flakes fall through the whole picture in about 300,
// and with people in view the first impact came after about 200.
constexpr double kEmptyRoomFrames = 450;
constexpr int kHeard = 300;                   // of 32768: well above silence, far below an impact

const char* const kWaveConfig =
    "[general]\n"
    "drivers = wave\n"
    "channels = stereo\n"
    "sample-type = int16\n"
    "frequency = 44100\n"
    "hrtf = false\n"
    "\n"
    "[wave]\n"
    "file = mix.wav\n";

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Frames drawn so far, counted from the rate the title shows (it changes with the machine's load).
class FrameCount {
public:
    explicit FrameCount(const SceneProcess& scene) : scene(scene) {}
    double update() {
        const Clock::time_point now = Clock::now();
        frames += scene.frameRate() * std::chrono::duration<double>(now - last).count();
        last = now;
        return frames;
    }

private:
    const SceneProcess& scene;
    Clock::time_point last = Clock::now();
    double frames = 0;
};

// The program in a folder of its own, its mix going to mix.wav there, the camera showing the
// room `script` names.
std::vector<std::string> sceneEnvironment(SceneWorkDir& dir, const std::string& script) {
    dir.writeFile("alsoft.conf", kWaveConfig);
    return {"ALSOFT_CONF=" + dir.path() + "/alsoft.conf", "ALSOFT_DRIVERS=wave", "SNOWSCENE_VIRTUAL_SCRIPT=" + script};
}

// Presses Escape and waits for the end: the status, and the seconds from the press to the end.
struct Ending {
    int status = -1;
    double seconds = -1;
};
Ending pressEscape(SceneProcess& scene) {
    Ending ending;
    Clock::time_point pressed = Clock::now();
    scene.pressKey("Escape");
    ending.status = scene.waitForExit(kExitTimeoutMs);
    if (ending.status >= 0) ending.seconds = secondsSince(pressed);
    return ending;
}

// --- what a screenshot shows over a plain background of a known colour -----------------------

struct Rgb {
    int r, g, b;
};

// `over` drawn with opacity alpha / 255 on `under`.
Rgb blend(Rgb under, Rgb over, int alpha) {
    auto mix = [alpha](int u, int o) { return u + (o - u) * alpha / 255; };
    return {mix(under.r, over.r), mix(under.g, over.g), mix(under.b, over.b)};
}

bool near(const unsigned char* p, Rgb c, int tolerance) {
    return std::abs(p[0] - c.r) <= tolerance && std::abs(p[1] - c.g) <= tolerance && std::abs(p[2] - c.b) <= tolerance;
}

const Rgb kNight{20, 40, 90};                                 // the test backgrounds
const Rgb kWhite{255, 255, 255};
const Rgb kMote = blend(kNight, kWhite, 40);                  // dust: white at 40
const Rgb kSilhouette = blend(kNight, kWhite, 120);           // a person: white at 120
const Rgb kSilhouetteOverMote = blend(kMote, kWhite, 120);

struct Layers {
    long background = 0, dust = 0, silhouetteFill = 0, silhouetteOutline = 0, flake = 0, total = 0;

    bool showsAll() const {
        return background > total / 4 && dust > 1000 && silhouetteFill > 5000 && silhouetteOutline > 300 && flake > 50;
    }
    std::string describe() const {
        std::ostringstream text;
        text << "of " << total << " pixels: background " << background << ", dust " << dust << ", silhouette fill "
             << silhouetteFill << ", silhouette outline " << silhouetteOutline << ", flake " << flake;
        return text.str();
    }
};

// Flake pictures are pale blue-white drawn at 230 of 255: bright on every channel, never the
// pure white of an outline; the translucent layers over the dark background stay well darker.
bool flakeLike(const unsigned char* p) {
    return p[0] > 170 && p[1] > 170 && p[2] > 170 && p[2] >= p[0] && !near(p, kWhite, 5);
}

Layers classify(const Screenshot& shot) {
    Layers layers;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const unsigned char* p = shot.at(x, y);
            ++layers.total;
            if (near(p, kNight, 3)) {
                ++layers.background;
            } else if (near(p, kMote, 4)) {
                ++layers.dust;
            } else if (near(p, kSilhouette, 4) || near(p, kSilhouetteOverMote, 4)) {
                ++layers.silhouetteFill;
            } else if (near(p, kWhite, 2)) {
                ++layers.silhouetteOutline;
            } else if (flakeLike(p)) {
                ++layers.flake;
            }
        }
    }
    return layers;
}

void makePlainBackgrounds(SceneWorkDir& dir, int count) {
    dir.makeEmptyFolder("bgs");
    std::ostringstream colour;
    colour << "xc:'rgb(" << kNight.r << "," << kNight.g << "," << kNight.b << ")'";
    for (int i = 0; i < count; ++i) {
        std::string file = dir.path() + "/data/bgs/night" + std::to_string(i) + ".png";
        runCommand("convert -size 64x36 " + colour.str() + " " + file);
    }
}

// --- people in the room -------------------------------------------------------------------------

struct PeopleRun {
    bool windowShown = false;
    double firstImpact = -1;   // seconds into the mix
    double secondsToImpact = -1;
    double framesToImpact = -1;
    Screenshot shot;
    Layers layers;
    int screenshotsTaken = 0;
    WaveLevels mix;
    Ending ending;
    std::string console;
};

// Plain backgrounds of a known colour, so that every layer over them can be told apart; the
// project's own flakes and sounds.
class PeopleInView : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        run = std::make_unique<PeopleRun>();
        if (!haveDisplay()) return;
        SceneWorkDir dir;
        makePlainBackgrounds(dir, 2);
        dir.linkMedia("flakes");
        dir.linkMedia("sfx");
        dir.copyCameraConfig();
        SceneProcess scene(dir, sceneEnvironment(dir, "people"));
        Clock::time_point started = Clock::now();
        run->windowShown = scene.waitForWindow(kWindowTimeoutMs);
        const std::string mixPath = dir.path() + "/mix.wav";
        FrameCount frames(scene);
        while (run->windowShown && scene.running() && secondsSince(started) < kWatchTimeoutSeconds) {
            WaveLevels sofar = readWaveLevels(mixPath);
            frames.update();
            if (sofar.firstAbove(kHeard) >= 0) {
                run->secondsToImpact = secondsSince(started);
                run->framesToImpact = frames.update();
                break;
            }
            std::this_thread::sleep_for(200ms);
        }
        // A flake has just touched someone. Layers come and go (flakes fall, fade and die),
        // so look a few times for one moment that shows them all.
        for (int i = 0; i < 10 && run->secondsToImpact >= 0; ++i) {
            Screenshot shot = scene.screenshot();
            ++run->screenshotsTaken;
            Layers layers = classify(shot);
            if (run->shot.empty() || layers.showsAll()) {
                run->shot = std::move(shot);
                run->layers = layers;
            }
            if (layers.showsAll()) break;
            std::this_thread::sleep_for(300ms);
        }
        if (scene.running()) run->ending = pressEscape(scene);
        run->mix = readWaveLevels(mixPath);
        run->firstImpact = run->mix.firstAbove(kHeard);
        run->console = scene.output();
    }
    static void TearDownTestSuite() { run.reset(); }

    void SetUp() override {
        if (!haveDisplay()) GTEST_SKIP() << "needs a display (run under xvfb-run)";
        ASSERT_TRUE(run->windowShown) << run->console;
    }

    static std::unique_ptr<PeopleRun> run;
};
std::unique_ptr<PeopleRun> PeopleInView::run;

TEST_F(PeopleInView, ImpactSoundsAreHeard) {
    ASSERT_TRUE(run->mix.valid()) << "no mix.wav written\n" << run->console;
    std::printf("people in view: first impact %.1f s into the mix (%.1f s, about %.0f frames, after start), "
                "peak %d, rms %.0f over %.1f s\n",
                run->firstImpact, run->secondsToImpact, run->framesToImpact, run->mix.peak(), run->mix.rms,
                run->mix.seconds);
    EXPECT_GE(run->firstImpact, 0) << "nothing above " << kHeard << " in " << run->mix.seconds << " s\n" << run->console;
    EXPECT_GT(run->mix.peak(), kHeard);
}

TEST_F(PeopleInView, ScreenshotShowsBackgroundDustFlakesAndSilhouettes) {
    ASSERT_GE(run->secondsToImpact, 0) << "no impact heard, so nobody was in view";
    ASSERT_FALSE(run->shot.empty()) << "no screenshot";
    const Layers& seen = run->layers;
    std::printf("screenshot %dx%d (%d taken) %s\n", run->shot.width, run->shot.height, run->screenshotsTaken,
                seen.describe().c_str());
    EXPECT_GT(seen.background, seen.total / 4) << seen.describe();
    EXPECT_GT(seen.dust, 1000) << seen.describe();
    EXPECT_GT(seen.silhouetteFill, 5000) << seen.describe();
    EXPECT_GT(seen.silhouetteOutline, 300) << seen.describe();
    EXPECT_GT(seen.flake, 50) << seen.describe();
}

TEST_F(PeopleInView, EscapeEndsWithStatusZero) {
    std::printf("Escape to exit: %.3f s\n", run->ending.seconds);
    EXPECT_EQ(run->ending.status, 0) << "-1: still running " << kExitTimeoutMs << " ms after Escape\n" << run->console;
    EXPECT_EQ(run->console.find("OF_ERROR"), std::string::npos) << run->console;
}

// --- the empty room -----------------------------------------------------------------------------

struct EmptyRoomRun {
    bool windowShown = false;
    double frames = 0;
    WaveLevels mix;
    Screenshot shot;
    Ending ending;
    std::string console;
};

// The project's own media throughout; nobody ever comes.
class EmptyRoom : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        run = std::make_unique<EmptyRoomRun>();
        if (!haveDisplay()) return;
        SceneWorkDir dir;
        for (const char* folder : {"bgs", "flakes", "sfx"}) dir.linkMedia(folder);
        dir.copyCameraConfig();
        SceneProcess scene(dir, sceneEnvironment(dir, "empty"));
        Clock::time_point started = Clock::now();
        run->windowShown = scene.waitForWindow(kWindowTimeoutMs);
        const std::string mixPath = dir.path() + "/mix.wav";
        FrameCount frames(scene);
        while (run->windowShown && scene.running() && secondsSince(started) < kWatchTimeoutSeconds &&
               frames.update() < kEmptyRoomFrames) {
            std::this_thread::sleep_for(200ms);
        }
        run->frames = frames.update();
        run->shot = scene.screenshot();
        if (scene.running()) run->ending = pressEscape(scene);
        run->mix = readWaveLevels(mixPath);
        run->console = scene.output();
    }
    static void TearDownTestSuite() { run.reset(); }

    void SetUp() override {
        if (!haveDisplay()) GTEST_SKIP() << "needs a display (run under xvfb-run)";
        ASSERT_TRUE(run->windowShown) << run->console;
    }

    static std::unique_ptr<EmptyRoomRun> run;
};
std::unique_ptr<EmptyRoomRun> EmptyRoom::run;

TEST_F(EmptyRoom, NoImpactIsHeard) {
    ASSERT_TRUE(run->mix.valid()) << "no mix.wav written\n" << run->console;
    std::printf("empty room: peak %d, rms %.1f over %.1f s, about %.0f frames\n", run->mix.peak(), run->mix.rms,
                run->mix.seconds, run->frames);
    EXPECT_GE(run->frames, kEmptyRoomFrames) << "watched for too short a while";
    EXPECT_LT(run->mix.peak(), kHeard / 10) << "first sound at " << run->mix.firstAbove(kHeard / 10) << " s";
}

TEST_F(EmptyRoom, ScreenshotShowsTheBackgroundPictures) {
    ASSERT_FALSE(run->shot.empty());
    // The clear colour would be uniform grey; the pictures are many colours, mostly not grey.
    long grey = 0, total = 0;
    std::vector<bool> colours(1 << 15);
    long distinct = 0;
    for (int y = 0; y < run->shot.height; y += 2) {
        for (int x = 0; x < run->shot.width; x += 2) {
            const unsigned char* p = run->shot.at(x, y);
            ++total;
            if (near(p, {50, 50, 50}, 6)) ++grey;
            size_t key = (p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3);
            if (!colours[key]) {
                colours[key] = true;
                ++distinct;
            }
        }
    }
    std::printf("empty room screenshot: %ld distinct colours (5 bits a channel), %ld of %ld pixels clear grey\n",
                distinct, grey, total);
    EXPECT_GT(distinct, 200);
    EXPECT_LT(grey, total / 10);
}

TEST_F(EmptyRoom, EscapeEndsWithStatusZero) {
    std::printf("Escape to exit: %.3f s\n", run->ending.seconds);
    EXPECT_EQ(run->ending.status, 0) << "-1: still running " << kExitTimeoutMs << " ms after Escape\n" << run->console;
}

// --- too few backgrounds ------------------------------------------------------------------------

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

TEST(TooFewBackgrounds, OneErrorLineAndAFailingStatus) {
    if (!haveDisplay()) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    for (int pictures : {0, 1}) {
        SCOPED_TRACE(std::to_string(pictures) + " background pictures");
        SceneWorkDir dir;
        makePlainBackgrounds(dir, pictures);
        dir.linkMedia("flakes");
        dir.linkMedia("sfx");
        dir.copyCameraConfig();
        SceneProcess scene(dir, sceneEnvironment(dir, "people"));
        const int status = scene.waitForExit(60000);
        const std::string console = scene.output();
        ASSERT_GE(status, 0) << "still running\n" << console;
        EXPECT_NE(status, 0) << console;
        EXPECT_LT(status, 128) << "ended by signal " << status - 128 << "\n" << console;
        const std::string expected = "OF_ERROR: snowscene needs at least two background pictures in data/bgs/ (found " +
                                     std::to_string(pictures) + ")";
        int errors = 0, matching = 0;
        for (const std::string& line : lines(console)) {
            if (line.find("OF_ERROR") != std::string::npos) ++errors;
            if (line == expected) ++matching;
        }
        EXPECT_EQ(matching, 1) << console;
        EXPECT_EQ(errors, 1) << console;
    }
}

}  // namespace
