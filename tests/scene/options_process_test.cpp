// The real program started with options, as an operator (or the service) starts it: bad input
// ends it before any window, with no display needed; under Xvfb the options reach the scene.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Display.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// After gtest: Xlib's macros (None, Bool, ...) clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

bool hasLine(const std::string& text, const std::string& line) {
    for (const std::string& l : lines(text)) {
        if (l == line) return true;
    }
    return false;
}

// A working folder of its own (with no data/ in it), removed at the end.
struct WorkDir : TempFolder {
    WorkDir() : TempFolder("snowscene-options") {}
};

std::string solidPpm(int w, int h, unsigned char r, unsigned char g, unsigned char b) {
    std::string bytes = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    for (int i = 0; i < w * h; ++i)
        bytes += std::string{static_cast<char>(r), static_cast<char>(g), static_cast<char>(b)};
    return bytes;
}

// The scene program with arguments, its standard output and error each to a file.
class Scene {
public:
    Scene(const std::vector<std::string>& args, const std::string& workingDirectory,
          const std::vector<std::string>& extraEnvironment = {}, bool withDisplay = true)
        : outPath(workingDirectory + "/out.txt"), errPath(workingDirectory + "/err.txt") {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
        std::vector<std::string> env;
        auto nameOf = [](const std::string& e) { return e.substr(0, e.find('=')); };
        for (char** e = environ; *e; ++e) {
            std::string entry = *e;
            bool replaced = !withDisplay && nameOf(entry) == "DISPLAY";
            for (const std::string& x : extraEnvironment) replaced = replaced || nameOf(x) == nameOf(entry);
            if (!replaced) env.push_back(entry);
        }
        env.insert(env.end(), extraEnvironment.begin(), extraEnvironment.end());
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<std::string> argStrings{SNOWSCENE_PATH};
        argStrings.insert(argStrings.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : argStrings) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid, SNOWSCENE_PATH, &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Scene() {
        if (pid > 0 && !ended) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    std::string output() const { return slurp(outPath); }
    std::string errors() const { return slurp(errPath); }

    // Exit status, or -1 when it has not ended (generous: this only guards against a hang).
    int waitForExit() {
        for (int i = 0; i < 1500 && !hasEnded(); ++i) std::this_thread::sleep_for(20ms);
        if (!ended) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // Waits for a line of standard output that begins with `start`.
    bool waitForLine(const std::string& start) {
        for (int i = 0; i < 1500; ++i) {
            for (const std::string& l : lines(output())) {
                if (l.compare(0, start.size(), start) == 0) return true;
            }
            if (hasEnded()) return false;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    // The scene's window, known by its title: the frame rate with seven decimals.
    std::string waitForWindow() {
        for (int i = 0; i < 1500 && !hasEnded(); ++i) {
            std::istringstream ids(run("xdotool search --name '^[0-9]+\\.[0-9]{7}$' 2>/dev/null"));
            std::string id;
            if (ids >> id) return id;
            std::this_thread::sleep_for(20ms);
        }
        return "";
    }

private:
    bool hasEnded() {
        if (!ended && pid > 0 && waitpid(pid, &status, WNOHANG) == pid) ended = true;
        return ended;
    }

    std::string outPath, errPath;
    pid_t pid = -1;
    bool ended = false;
    int status = 0;
};

// With no display at all: a window that opened (or tried to) would say "cannot open display".
TEST(BadOptions, EndWithStatusTwoBeforeAnyWindowOpens) {
    WorkDir dir;
    dir.write("typo.toml", "fulscreen = false\n");
    dir.write("loud.toml", "volume = 9\n");
    dir.write("folded.toml", "corners = \"0,0 1,0 0,1 1,1\"\n");
    struct Case {
        std::vector<std::string> args;
        std::string line;
    };
    const Case cases[] = {
        {{"--fullscreen"}, "snowscene: The following argument was not expected: --fullscreen"},
        {{"--windowed", "--size", "big"},
         "snowscene: --size: must be WIDTHxHEIGHT in pixels (1 to 16384 each), like 1280x720, not \"big\""},
        {{"--camera", "kinect"},
         "snowscene: --camera: camera must be auto, real, virtual, all, a .oni recording or a camera as --list-cameras "
         "prints it (VID/PID@BUS/ADDR or SCHEME://...), not \"kinect\""},
        {{"--data", "nowhere"}, "snowscene: --data: no such folder: nowhere"},
        {{"--volume", "11"}, "snowscene: --volume: must be a number from 0 to 5, not \"11\""},
        {{"--settings", "missing.toml"}, "snowscene: --settings: cannot read missing.toml"},
        {{"--settings", "typo.toml"}, "snowscene: settings file typo.toml: unknown setting \"fulscreen\""},
        {{"--settings", "loud.toml"}, "snowscene: --volume: must be a number from 0 to 5, not \"9\""},
        {{"--near", "4", "--far", "3"}, "snowscene: near must be below far (near 4, far 3)"},
        {{"--zone", "0.6,0,0.4,1"},
         "snowscene: --zone: the zone is empty: left must be below right, top below bottom, not \"0.6,0,0.4,1\""},
        {{"--settings", "folded.toml"},
         "snowscene: --corners: the corners cross or fold: give top-left, top-right, bottom-right, bottom-left "
         "around a convex shape, not \"0,0 1,0 0,1 1,1\""},
    };
    for (const Case& c : cases) {
        std::string label = ::testing::PrintToString(c.args);
        Scene scene(c.args, dir.path(), {}, false);
        EXPECT_EQ(scene.waitForExit(), 2) << label;
        std::vector<std::string> said = lines(scene.errors());
        ASSERT_FALSE(said.empty()) << label;
        EXPECT_EQ(said[0], c.line) << label;
        EXPECT_TRUE(hasLine(scene.errors(), "Usage: snowscene [OPTIONS]")) << label << scene.errors();
        EXPECT_EQ(scene.errors().find("display"), std::string::npos) << label << scene.errors();
        EXPECT_EQ(scene.output(), "") << label;
    }
}

TEST(BadOptions, HelpAndVersionNeedNoDisplayAndEndWithZero) {
    WorkDir dir;
    Scene help({"--help"}, dir.path(), {}, false);
    EXPECT_EQ(help.waitForExit(), 0);
    EXPECT_TRUE(hasLine(help.output(), "Usage: snowscene [OPTIONS]")) << help.output();
    EXPECT_EQ(help.errors(), "");

    Scene version({"--version"}, dir.path(), {}, false);
    EXPECT_EQ(version.waitForExit(), 0);
    EXPECT_EQ(version.output(), "snowscene " SNOWSCENE_VERSION "\n");
    EXPECT_EQ(version.errors(), "");
}

std::string projectFile(const std::string& name) { return slurp(std::string(PROJECT_ROOT) + "/" + name); }

class WithDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveDisplay()) GTEST_SKIP() << "needs a display (run under xvfb-run)";
        // A data folder away from the working folder (which has no data/): red backgrounds,
        // one flake, one sound that would not load anyway.
        dir.write("show/bgs/a.ppm", solidPpm(64, 48, 255, 0, 0));
        dir.write("show/bgs/b.ppm", solidPpm(64, 48, 255, 0, 0));
        dir.write("show/flakes/f.ppm", solidPpm(8, 8, 255, 255, 255));
        dir.write("show/sfx/s.wav", "not really a sound");
        dir.write("work/.keep", "");
    }

    WorkDir dir;
};

// What covers the window's top-left quarter: the red backgrounds of the scene, or the debug
// view's grey depth picture, black until the camera delivers.
enum class View { Scene, CameraBlack, CameraPicture, Unknown };
View topLeftView(const std::string& window) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return View::Unknown;
    // A window that is gone (or not yet mapped) makes XGetImage fail with an X error.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    // The window sits one border width off the screen's corner: its edge cannot be read.
    XImage* image = XGetImage(display, std::stoul(window), 10, 10, 300, 220, AllPlanes, ZPixmap);
    View view = View::Unknown;
    if (image != nullptr) {
        double red = 0, green = 0;
        int n = 0;
        for (int y = 0; y < 220; y += 2) {
            for (int x = 0; x < 300; x += 2, ++n) {
                unsigned long pixel = XGetPixel(image, x, y);
                red += static_cast<double>((pixel & image->red_mask) >> 16);
                green += static_cast<double>((pixel & image->green_mask) >> 8);
            }
        }
        red /= n;
        green /= n;
        if (red > 150 && green < 100) {
            view = View::Scene;
        } else if (red < 10 && green < 10) {
            view = View::CameraBlack;
        } else if (red - green < 30 && green - red < 30) {
            view = View::CameraPicture;
        }
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return view;
}

// The view once three looks in a row agree, so that a frame caught mid-reshape does not
// count. Generous: the limit only guards against waiting for ever.
View waitForView(const std::string& window, View wanted) {
    View seen = View::Unknown;
    int agreeing = 0;
    for (int i = 0; i < 300 && !(seen == wanted && agreeing >= 3); ++i) {
        View now = topLeftView(window);
        agreeing = now == seen ? agreeing + 1 : 1;
        seen = now;
        std::this_thread::sleep_for(50ms);
    }
    return seen;
}

void press(const std::string& window, const std::string& keys) {
    run("timeout 20 xdotool windowfocus " + window + " key " + keys + " 2>/dev/null");
}

TEST_F(WithDisplay, OptionsReachTheSceneAndTheKeyTogglesTheCameraView) {
    const std::string show = dir.path("show");
    dir.write("show/SamplesConfig.xml", projectFile("data/SamplesConfig.xml"));
    Scene scene({"--windowed", "--size", "640x480", "--data", show, "--debug", "--mute"}, dir.path("work"),
                {"OPEN_NI_INSTALL_PATH=" OPENNI_REGISTRY});
    std::string window = scene.waitForWindow();
    ASSERT_NE(window, "") << scene.output() << scene.errors();

    // --debug: the camera view from the start; its pictures come from the camera that the
    // data folder's configuration opens.
    EXPECT_EQ(waitForView(window, View::CameraPicture), View::CameraPicture) << scene.output();
    // --windowed --size: still the size asked for, long after full screen would have come.
    std::string geometry = run("xdotool getwindowgeometry " + window);
    EXPECT_NE(geometry.find("Geometry: 640x480"), std::string::npos) << geometry;

    // Console lines go out as they are written, as the journal needs them, not at exit.
    EXPECT_TRUE(scene.waitForLine(show + "/flakes/f.ppm loaded")) << scene.output();

    // 'd' hides the camera view and shows it again; other keys change nothing.
    press(window, "d");
    EXPECT_EQ(waitForView(window, View::Scene), View::Scene);
    press(window, "a x space F1");
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(topLeftView(window), View::Scene);
    press(window, "D");
    EXPECT_EQ(waitForView(window, View::CameraPicture), View::CameraPicture);

    press(window, "Escape");
    EXPECT_EQ(scene.waitForExit(), 0);

    // --data with --debug: each picture from the given folder, listed as it loads; --mute: no
    // sound listed or loaded.
    std::string out = scene.output();
    for (const char* file : {"/bgs/a.ppm", "/bgs/b.ppm", "/flakes/f.ppm"}) {
        EXPECT_TRUE(hasLine(out, show + file + " loaded")) << out;
    }
    EXPECT_EQ(out.find("sfx"), std::string::npos) << out;
    EXPECT_EQ(out.find("ofSoundPlayer"), std::string::npos) << out;
}

TEST_F(WithDisplay, TooFewBackgroundsNamesTheDataFolderInUse) {
    fs::remove(dir.path("show/bgs/b.ppm"));
    Scene scene({"--windowed", "--data", dir.path("show"), "--mute"}, dir.path("work"),
                {"OPEN_NI_INSTALL_PATH=" OPENNI_REGISTRY});
    EXPECT_EQ(scene.waitForExit(), 1);
    EXPECT_TRUE(hasLine(scene.output(), "OF_ERROR: snowscene needs at least two background pictures in " +
                                            dir.path("show") + "/bgs/ (found 1)"))
        << scene.output();
}

TEST_F(WithDisplay, ConfigOptionWinsOverTheDataFolders) {
    // The data folder's own configuration cannot be read; the one --config names can.
    dir.write("show/SamplesConfig.xml", "<OpenNI><ProductionNodes>");
    dir.write("camera.xml", projectFile("data/SamplesConfig.xml"));
    Scene scene({"--windowed", "--data", dir.path("show"), "--config", dir.path("camera.xml"), "--mute"},
                dir.path("work"), {"OPEN_NI_INSTALL_PATH=" OPENNI_REGISTRY});
    std::string window = scene.waitForWindow();
    ASSERT_NE(window, "") << scene.output() << scene.errors();
    // Without --debug the scene, not the camera view, fills the corner until the key.
    EXPECT_EQ(waitForView(window, View::Scene), View::Scene);
    press(window, "d");
    EXPECT_EQ(waitForView(window, View::CameraPicture), View::CameraPicture) << scene.output();
    press(window, "Escape");
    EXPECT_EQ(scene.waitForExit(), 0);
}

}  // namespace
