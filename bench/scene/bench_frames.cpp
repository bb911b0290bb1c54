// The whole scene's frame against the renderer's floor, in one run on one window: the real
// testApp stepped through the window's own loop (update, clear, draw, swap), and a floor
// program that only clears, draws one full-screen picture and swaps. Both are timed per turn
// of the loop with the limiter off, at 1024x768 and at the screen's size, and the scene's
// frames are sorted into "no people", "people" and "fade" (a crossfade under way). It prints
// medians, the median ratio of each scene frame to the floor measured around it, and the
// machine's load.
//
// Run from anywhere under an X server whose screen is 1920x1080:
//   xvfb-run -a -s '-screen 0 1920x1080x24' build/bin/bench_frames [SECONDS [tessellated] [cpu] [placed] [setup]
//       [cameras=LIST] [full]]
// cameras=virtual,virtual runs the scene with two cameras (the virtual wall), as --camera does;
// full measures at the screen's size only.

#include "CameraList.h"
#include "Figures.h"
#include "SceneBench.h"
#include "ofAppGlutWindow.h"
#include "ofAppRunner.h"
#include "ofGraphicsSetup.h"
#include "ofMain.h"
#include "testApp.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using bench::Clock;
using bench::ensureModuleRegistry;
using bench::loadAverage;
using bench::median;
using bench::millisSince;
using bench::peopleInView;
using bench::percentile;
using bench::threadCpuMillis;

constexpr int kWarmUpUpdates = 1500;     // 25 s of snowfall: flakes in the air, some settled
constexpr int kFramesPerTurn = 30;       // scene frames measured in a turn, besides a forced fade
constexpr int kFloorFramesPerTurn = 10;  // floor frames before and after them
constexpr size_t kWanted = 120;          // frames per kind and size before stopping early
constexpr size_t kNeeded = 30;           // fewer frames of a kind and size: no figure, and the run fails
constexpr size_t kNeededTail = 100;
// A crossfade is 128 updates; when frames come slower than its 30-s period allows (4.3 a second),
// the next one begins before it ends, and a loop waiting for its end would never stop.
constexpr int kFadeFrames = 130;  // for the four-people line's 99th percentile

// The controller, timing its own update(), so a frame's cost can be split into the update
// (camera hand-over, snowfall) and the rest (clear, draw, swap).
class TimedApp : public testApp {
public:
    explicit TimedApp(const Settings& settings) : testApp(settings) {}
    void update() override {
        auto start = Clock::now();
        testApp::update();
        updateMillis = millisSince(start);
    }
    double updateMillis = 0;
};

// The floor: clear, one picture over the whole window, swap. Drawn with its own texture and
// raw GL, as a bare program would with the toolkit's default state (blending on, the picture
// stretched from its own size), so the floor stays put whatever the toolkit does.
class FloorApp : public ofBaseApp {
public:
    explicit FloorApp(const ofImage& picture) {
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        GLenum format = picture.type == OF_IMAGE_COLOR_ALPHA ? GL_RGBA : GL_RGB;
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), picture.width, picture.height, 0, format,
                     GL_UNSIGNED_BYTE, picture.getPixels());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, 0);
    }

    void draw() override {
        ofEndCircleRun();  // toolkit state settled before raw GL; the frame is cleared
        float w = static_cast<float>(ofGetWidth()), h = static_cast<float>(ofGetHeight());
        glClearColor(50 / 255.0f, 50 / 255.0f, 50 / 255.0f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glColor4ub(255, 255, 255, 255);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        glVertex2f(0, 0);
        glTexCoord2f(1, 0);
        glVertex2f(w, 0);
        glTexCoord2f(1, 1);
        glVertex2f(w, h);
        glTexCoord2f(0, 1);
        glVertex2f(0, h);
        glEnd();
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
    }

private:
    GLuint texture = 0;
};

enum Kind { kFloor, kNoPeople, kPeople, kFade, kKinds };
const char* const kKindNames[kKinds] = {"floor (clear, picture, swap)", "scene, no people", "scene, people",
                                        "scene, fade"};

struct Size {
    explicit Size(bool fullscreen) : fullscreen(fullscreen) {}
    bool fullscreen;
    int width = 0, height = 0;
    std::array<std::vector<double>, kKinds> frames;   // milliseconds
    std::array<std::vector<double>, kKinds> ratios;   // to the floor measured around each frame
    std::array<std::vector<double>, kKinds> updates;  // milliseconds of the frame's update()
    std::vector<int> people;                          // people in view in each "people" frame

    bool complete() const {
        for (const auto& kind : frames)
            if (kind.size() < kWanted) return false;
        return true;
    }
};

class Bench {
public:
    Bench(ofAppGlutWindow& window, TimedApp& app, FloorApp& floor, bool onMainThreadCpu)
        : window(window), app(app), floor(floor), onMainThreadCpu(onMainThreadCpu) {}

    void run(const std::vector<Size*>& sizes, double seconds) {
        auto start = Clock::now();
        auto complete = [&sizes] {
            for (const Size* size : sizes)
                if (!size->complete()) return false;
            return true;
        };
        while (millisSince(start) < seconds * 1000 && !complete()) {
            for (Size* size : sizes) {
                switchTo(*size);
                measureTurn(*size);
            }
        }
    }

private:
    void switchTo(Size& size) {
        window.attachApp(&app);
        window.setFullscreen(size.fullscreen);
        // The window system answers a few frames later.
        for (int i = 0; i < 10; ++i) window.stepFrame();
        size.width = ofGetWidth();
        size.height = ofGetHeight();
    }

    double timedTurn() {
        if (onMainThreadCpu) {
            double start = threadCpuMillis();
            window.stepFrame();
            return threadCpuMillis() - start;
        }
        auto start = Clock::now();
        window.stepFrame();
        return millisSince(start);
    }

    // The floor's median over a short block, its frames kept too.
    double measureFloor(Size& size) {
        window.attachApp(&floor);
        timedTurn();  // the first turn after a switch pays for the change of program
        std::vector<double> block;
        for (int i = 0; i < kFloorFramesPerTurn; ++i) block.push_back(timedTurn());
        window.attachApp(&app);
        timedTurn();
        size.frames[kFloor].insert(size.frames[kFloor].end(), block.begin(), block.end());
        return median(block);
    }

    // Scene frames between two floor blocks: the load of a shared machine drifts within
    // seconds, so each frame is set against the floor measured around it.
    void measureTurn(Size& size) {
        struct Taken {
            Kind kind;
            double millis, update;
        };
        std::vector<Taken> taken;
        double floorBefore = measureFloor(size);
        if (size.frames[kFade].size() < kWanted) {
            // A whole crossfade: make the period look over, then measure until the fade ends.
            app.backgroundFader->lastSwitch = ofGetElapsedTimeMillis() - app.backgroundFader->period - 1;
            int frames = 0;
            do {
                double millis = timedTurn();
                taken.push_back({kFade, millis, app.updateMillis});
            } while (app.backgroundFader->fadeAlpha < 255 && ++frames < kFadeFrames);
        }
        for (int i = 0; i < kFramesPerTurn; ++i) {
            double millis = timedTurn();
            int people = peopleInView(app);
            if (app.backgroundFader->fadeAlpha < 255) {
                taken.push_back({kFade, millis, app.updateMillis});
            } else if (people == 0) {
                taken.push_back({kNoPeople, millis, app.updateMillis});
            } else {
                taken.push_back({kPeople, millis, app.updateMillis});
                size.people.push_back(people);
            }
        }
        // A fade that began of itself runs out unmeasured, so it does not spill into the next turn.
        for (int i = 0; i < kFadeFrames && app.backgroundFader->fadeAlpha < 255; ++i) window.stepFrame();
        double floorAround = (floorBefore + measureFloor(size)) / 2;
        for (const Taken& t : taken) {
            size.frames[t.kind].push_back(t.millis);
            size.ratios[t.kind].push_back(t.millis / floorAround);
            size.updates[t.kind].push_back(t.update);
        }
    }

    ofAppGlutWindow& window;
    TimedApp& app;
    FloorApp& floor;
    bool onMainThreadCpu;
};

void report(const Size& size, bench::SampleCheck& check) {
    std::printf("%dx%d\n", size.width, size.height);
    for (int kind = 0; kind < kKinds; ++kind) {
        const auto& frames = size.frames[kind];
        if (!check.enough(std::string("  ") + kKindNames[kind], frames.size(), kNeeded)) continue;
        std::printf("  %-30s %7.2f ms, %5.1f frames a second", kKindNames[kind], median(frames), 1000 / median(frames));
        if (kind != kFloor)
            std::printf("  %5.2fx  update %5.2f ms", median(size.ratios[kind]), median(size.updates[kind]));
        std::printf("  (%zu frames", frames.size());
        if (kind == kPeople && !size.people.empty())
            std::printf(", %d..%d people", *std::min_element(size.people.begin(), size.people.end()),
                        *std::max_element(size.people.begin(), size.people.end()));
        std::printf(")\n");
    }
    // The frames a person sees most of: the busiest, with four people.
    std::vector<double> four;
    for (size_t i = 0; i < size.people.size(); ++i)
        if (size.people[i] == 4) four.push_back(size.frames[kPeople][i]);
    if (!four.empty() && check.enough("  scene, four people", four.size(), kNeededTail))
        std::printf("  scene, four people: median %.2f ms, 90th %.2f ms, 99th %.2f ms  (%zu frames)\n",
                    percentile(four, 0.5), percentile(four, 0.9), percentile(four, 0.99), four.size());
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = argc > 1 ? std::atof(argv[1]) : 180;
    bool tessellated = false, onMainThreadCpu = false, placed = false, setupView = false, fullOnly = false;
    Settings settings;
    for (int i = 2; i < argc; ++i) {
        // "cameras=virtual,virtual": the cameras as --camera lists them (one, auto, unless given).
        const std::string camerasWord = "cameras=";
        std::string error;
        if (std::string(argv[i]).rfind(camerasWord, 0) == 0 &&
            !parseCameraList(std::string(argv[i]).substr(camerasWord.size()), settings.cameras, error)) {
            std::fprintf(stderr, "bench_frames: %s\n", error.c_str());
            return 2;
        }
        // "tessellated": fill the silhouettes on the CPU, as before the stencil fill, to compare.
        if (std::string(argv[i]) == "tessellated") tessellated = true;
        // "cpu": Mesa's software renderer draws on the main thread, and a frame is timed by that
        // thread's CPU time, so a busy machine barely moves the figures.
        if (std::string(argv[i]) == "cpu") onMainThreadCpu = true;
        // "placed": the picture mirrored and placed on a tilted quadrilateral, so that drawing
        // and collisions go through the projective mapping. "setup": the set-up view shown.
        if (std::string(argv[i]) == "placed") placed = true;
        if (std::string(argv[i]) == "setup") setupView = true;
        if (std::string(argv[i]) == "full") fullOnly = true;
    }
    if (onMainThreadCpu) setenv("LP_NUM_THREADS", "0", 1);
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "bench_frames needs a display: xvfb-run -a -s '-screen 0 1920x1080x24' %s\n", argv[0]);
        return 1;
    }
    if (!ensureModuleRegistry() || chdir(SNOWSCENE_SOURCE_DIR) != 0) {
        std::fprintf(stderr, "bench_frames: cannot set up the OpenNI module registry or enter the project root\n");
        return 1;
    }
    std::printf("load average at start: %s\n", loadAverage().c_str());

    // All live for the whole process: the window keeps calling into the apps.
    auto* window = new ofAppGlutWindow();
    auto* app = new TimedApp(settings);
    ofSetupOpenGL(window, 1024, 768, OF_WINDOW);
    window->attachApp(app);
    ofSeedRandom(20261217);
    ofResetElapsedTimeCounter();
    app->setup();
    window->setFrameRate(0);  // no pacing: frames follow each other at once
    ofSetFrameHold(nullptr);  // nor holds for camera frames: a turn is timed by its own work
    if (tessellated) ofSetStencilFill(false);
    if (placed) {
        site::Site site;
        site.mirror = true;
        site.corners = {site::Point{0.1, 0.05}, site::Point{0.95, 0.1}, site::Point{0.9, 0.95}, site::Point{0.05, 0.9}};
        app->placement.set(site);
    }
    app->setupView = setupView;
    std::printf("picture %s%s\n", placed ? "mirrored and placed on a tilted quadrilateral" : "placed as it comes",
                setupView ? ", the set-up view shown" : "");
    std::printf("cameras: %s (%zu wrappers)\n", cameraListText(app->settings.cameras).c_str(), app->cameraCount());
    std::printf("silhouettes filled %s\n", tessellated ? "by GLU's tessellation" : "in the stencil buffer");
    std::printf("frames timed %s\n",
                onMainThreadCpu ? "by the main thread's CPU time, the renderer on that thread" : "on the wall clock");
    auto* floor = new FloorApp(app->backgroundImages.at(0));

    auto start = Clock::now();
    for (int i = 0; i < kWarmUpUpdates; ++i) {
        app->update();
        if (i % 60 == 59) window->stepFrame();
    }
    std::printf("warm-up: %d updates in %.1f s, %d flakes\n", kWarmUpUpdates, millisSince(start) / 1000,
                app->flakeSystem.getParticleCount());

    Size windowed(false), fullscreen(true);
    std::vector<Size*> sizes{&fullscreen};
    if (!fullOnly) sizes.insert(sizes.begin(), &windowed);
    Bench(*window, *app, *floor, onMainThreadCpu).run(sizes, seconds);
    std::printf(
        "medians of one turn of the loop (update, clear, draw, swap), and of the ratio of each scene\n"
        "frame to the floor measured just before and after it:\n");
    bench::SampleCheck check;
    for (const Size* size : sizes) report(*size, check);
    std::printf("load average at end: %s\n", loadAverage().c_str());
    std::fflush(stdout);
    // Leave without the exit handlers: the camera's worker and the audio device go with the process.
    _exit(check.status());
}
