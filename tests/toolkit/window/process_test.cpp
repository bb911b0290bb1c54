// The real binaries driven from outside: sizes around the switch to full screen, keys,
// Escape, the window's close and destroy requests, the title and the cleared screen.

#include "gl_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Starts the probe and the snow scene as child processes and judges them by their output files,
// their exit status and what the X server shows of them. A Child spawns the program and collects
// its text, while xdotool commands and short-lived X connections find its window, send it input
// and read the screen. A test first waits for a sign that the program is up, a printed line or a
// window title, then acts on the window, waits for the exit and only then compares the collected
// lines. Waiting is done by polling with a bounded number of tries.
extern char** environ;

namespace {
using namespace std::chrono_literals;

std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
    return out;
}

// A child process whose standard output and error go to files.
class Child {
public:
    // Standard output and error are redirected by file actions that run in the child, so the
    // test's own streams stay as they are. The test's pid and a counter make up the file names,
    // which keeps two children, or two test processes running at once, apart.
    Child(const std::string& program, const std::vector<std::string>& extraEnvironment = {},
          const std::string& workingDirectory = "") {
        std::string base = (std::filesystem::temp_directory_path() /
                            ("window-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++)))
                               .string();
        outPath = base + ".out";
        errPath = base + ".err";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (!workingDirectory.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
        std::vector<std::string> env;
        auto overridden = [&](const std::string& entry) {
            for (const std::string& e : extraEnvironment) {
                // Compares names up to and including the equals sign: "DISPLAY=:7391" replaces an
                // inherited "DISPLAY=:0" but leaves "DISPLAY_X=1" alone. Dropping the inherited
                // entry matters because a name listed twice has no certain winner.
                if (entry.compare(0, e.find('=') + 1, e, 0, e.find('=') + 1) == 0) return true;
            }
            return false;
        };
        for (char** e = environ; *e; ++e) {
            if (!overridden(*e)) env.emplace_back(*e);
        }
        for (const std::string& e : extraEnvironment) env.push_back(e);
        std::vector<char*> envp;
        // The pointers lead into the strings of env, so env must be complete before this loop and
        // must outlive the spawn call.
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string path = program;
        char* argv[] = {path.data(), nullptr};
        // posix_spawn returns an error number instead of setting errno. A pid of -1 marks a child
        // that never started.
        if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }

    ~Child() {
        // Both conditions protect other processes: kill with pid -1 would signal everything the
        // user may signal, and the pid of a child already reaped may belong to someone else by
        // now.
        if (pid > 0 && !ended) {
            kill(pid, SIGKILL);
            // Reaps the killed child, so that no zombie is left for the rest of the test run.
            waitpid(pid, nullptr, 0);
        }
        std::filesystem::remove(outPath);
        std::filesystem::remove(errPath);
    }

    std::string output() const { return slurp(outPath); }
    std::string errors() const { return slurp(errPath); }

    // Waits (generously: this only guards against a hang) for a line that begins with
    // `start` and ends with `end`.
    bool waitForLine(const std::string& start, const std::string& end = "") {
        auto matches = [&](const std::string& line) {
            // The length test comes first: it keeps the subtraction below from wrapping around and
            // stops `start` and `end` from sharing characters. "draw 3 1920x1080 viewport
            // 1920x1080" matches the start "draw " with the end " 1920x1080 viewport 1920x1080".
            return line.size() >= start.size() + end.size() && line.compare(0, start.size(), start) == 0 &&
                   line.compare(line.size() - end.size(), end.size(), end) == 0;
        };
        // 1500 tries 20 ms apart give about 30 seconds. The whole file is read again on each try,
        // so a line printed before the call is found too.
        for (int i = 0; i < 1500; ++i) {
            std::istringstream lines(output());
            for (std::string line; std::getline(lines, line);) {
                if (matches(line)) return true;
            }
            if (hasEnded()) return false;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    // The exit status once the process has ended, -1 when it does not end.
    int waitForExit() {
        for (int i = 0; i < 1500 && !hasEnded(); ++i) std::this_thread::sleep_for(20ms);
        // This is the raw wait status, not the exit code: a program that exits with 1 gives 256
        // here. Decode it with the W macros or exitedWithZero.
        return ended ? status : -1;
    }

    pid_t pid = -1;

private:
    bool hasEnded() {
        // A child can be reaped only once, so the result is kept in `ended` and `status` and
        // waitpid is not called again after it has succeeded.
        if (!ended && waitpid(pid, &status, WNOHANG) == pid) ended = true;
        return ended;
    }

    static std::string slurp(const std::string& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static inline int counter = 0;
    std::string outPath, errPath;
    bool ended = false;
    int status = 0;
};

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Window ids whose title matches the regular expression.
unsigned long findWindow(const std::string& titlePattern) {
    for (int i = 0; i < 500; ++i) {
        std::string ids = run("xdotool search --name '" + titlePattern + "' 2>/dev/null");
        // xdotool prints one id per line and stoul stops at the first newline, so the first match
        // is taken. The 0 returned after the last try is never a valid window id.
        if (!ids.empty()) return std::stoul(ids);
        std::this_thread::sleep_for(20ms);
    }
    return 0;
}

// Synthetic key presses delivered to `window`, whatever else is on the display.
void pressKeys(unsigned long window, const std::string& keys) {
    // The focus moves first because the key command names no window: the keys go to whichever
    // window has the focus. Several keys may be given, separated by spaces, and each is pressed
    // and released in turn.
    run("xdotool windowfocus " + std::to_string(window) + " key " + keys);
}

// What a window manager sends when the user closes a window.
void sendCloseRequest(unsigned long window) {
    Display* display = XOpenDisplay(nullptr);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the X server delivers the event to the client that created the
    // window. Closing the display afterwards flushes the request.
    XSendEvent(display, window, False, NoEventMask, &event);
    XCloseDisplay(display);
}

std::pair<int, int> screenSize() {
    Display* display = XOpenDisplay(nullptr);
    std::pair<int, int> size{DisplayWidth(display, 0), DisplayHeight(display, 0)};
    XCloseDisplay(display);
    return size;
}

Rgb screenPixel(int x, int y) {
    Display* display = XOpenDisplay(nullptr);
    // An image of the root window includes the windows visible on it, so this reads what is really
    // on the screen and not what a program believes it drew.
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    unsigned long pixel = XGetPixel(image, 0, 0);
    // The shifts expect eight bits per channel with red on top, as on a usual 24-bit screen:
    // 0x323232 becomes 50, 50, 50.
    Rgb rgb{static_cast<int>((pixel & image->red_mask) >> 16), static_cast<int>((pixel & image->green_mask) >> 8),
            static_cast<int>(pixel & image->blue_mask)};
    XDestroyImage(image);
    XCloseDisplay(display);
    return rgb;
}

// Digits, a point, exactly seven digits, as xdotool prints it (with a newline).
bool isRateTitle(const std::string& title) {
    size_t point = title.find('.');
    // For "59.9812345\n" the point is at 2 and the size must be 2 + 1 + 7 + 1 = 11. The loop below
    // stops before the newline and passes over the point.
    if (point == std::string::npos || point == 0 || title.size() != point + 1 + 7 + 1 || title.back() != '\n') {
        return false;
    }
    for (size_t i = 0; i + 1 < title.size(); ++i) {
        if (i != point && !std::isdigit(static_cast<unsigned char>(title[i]))) return false;
    }
    return true;
}

// The -1 that waitForExit gives for a process that did not end is ruled out before the macros
// decode the status.
bool exitedWithZero(int status) { return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0; }

class RealBinary : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so the tests of this fixture may open
        // the display without asking again.
        if (!haveDisplay()) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    }
};

// The probe starts full screen after its first frame; waits until the reshape is drawn.
std::string waitForFullScreen(Child& probe) {
    auto [w, h] = screenSize();
    std::string size = std::to_string(w) + "x" + std::to_string(h);
    // Window size and viewport must both have reached the screen's size. The probe prints a draw
    // line whenever the size changes, so the first frame after the reshape supplies it.
    EXPECT_TRUE(probe.waitForLine("draw ", " " + size + " viewport " + size)) << probe.output();
    return size;
}

TEST_F(RealBinary, SizesStayRequestedUntilTheFullScreenReshapeThenTheScreenIsCleared) {
    Child probe(PROBE_PATH);
    std::string fullSize = waitForFullScreen(probe);
    // The probe puts its pid in its title, which tells its window from that of another probe. The
    // anchors keep pid 123 from matching 1234.
    unsigned long window = findWindow("^probe " + std::to_string(probe.pid) + "$");
    ASSERT_NE(window, 0u);
    // The frame reported above reaches the screen at its swap; the window's one-pixel X
    // border frames the screen.
    auto [w, h] = screenSize();
    // Near two opposite corners and in the middle: on a 1920x1080 screen these are (2,2),
    // (960,540) and (1917,1077). Each point gets about two seconds to take the background colour.
    for (auto [x, y] : {std::pair{2, 2}, {w / 2, h / 2}, {w - 3, h - 3}}) {
        for (int i = 0; i < 100 && !looksLike(screenPixel(x, y), {50, 50, 50}); ++i) std::this_thread::sleep_for(20ms);
        EXPECT_TRUE(looksLike(screenPixel(x, y), {50, 50, 50})) << "screen at " << x << "," << y;
    }
    pressKeys(window, "Escape");
    EXPECT_TRUE(exitedWithZero(probe.waitForExit()));

    std::vector<std::string> seen = lines(probe.output());
    ASSERT_GE(seen.size(), 6u) << probe.output();
    EXPECT_EQ(seen[0], "setup 1024x768");
    EXPECT_EQ(seen[1], "setup end");
    EXPECT_EQ(seen[2], "update 1 1024x768");
    // Searched for rather than indexed, because resize and update lines may come before the first
    // draw.
    auto firstDraw = std::find_if(seen.begin(), seen.end(), [](auto& l) { return l.rfind("draw 1 ", 0) == 0; });
    ASSERT_NE(firstDraw, seen.end());
    EXPECT_EQ(*firstDraw, "draw 1 1024x768 viewport 1024x768");
    EXPECT_NE(std::find(seen.begin(), seen.end(), "resized " + fullSize), seen.end());
}

TEST_F(RealBinary, KeysReachTheAppAndEscapeEndsThroughTheExitPath) {
    Child probe(PROBE_PATH);
    waitForFullScreen(probe);
    unsigned long window = findWindow("^probe " + std::to_string(probe.pid) + "$");
    ASSERT_NE(window, 0u);
    pressKeys(window, "a F1 Escape");
    EXPECT_TRUE(exitedWithZero(probe.waitForExit())) << probe.output();

    std::vector<std::string> seen = lines(probe.output());
    std::vector<std::string> keysAndEnd;
    for (const std::string& l : seen) {
        // Update, draw and resize lines depend on timing and are left out. Comparing the rest as a
        // whole checks the order and also that no extra key event came.
        if (l.rfind("key", 0) == 0 || l == "exit" || l == "destructor") keysAndEnd.push_back(l);
    }
    // F1 is GLUT's special key 1: 257. Escape is not released: the process ends on its press.
    std::vector<std::string> expected{"keyPressed 97", "keyReleased 97", "keyPressed 257", "keyReleased 257",
                                      "keyPressed 27", "exit", "destructor"};
    EXPECT_EQ(keysAndEnd, expected);
    EXPECT_EQ(seen.back(), "destructor");
}

TEST_F(RealBinary, CloseAndDestroyRequestsEndThroughTheExitPath) {
    for (std::string how : {"close", "destroy"}) {
        Child probe(PROBE_PATH);
        // The second draw shows that the frame loop is turning. The space after the 2 keeps "draw
        // 20" from matching.
        ASSERT_TRUE(probe.waitForLine("draw 2 ")) << probe.output() << probe.errors();
        unsigned long window = findWindow("^probe " + std::to_string(probe.pid) + "$");
        ASSERT_NE(window, 0u);
        if (how == "close") {
            sendCloseRequest(window);
        } else {
            // Unlike the polite request above, this destroys the window from another X connection,
            // without asking the program.
            run("xdotool windowclose " + std::to_string(window));
        }
        EXPECT_TRUE(exitedWithZero(probe.waitForExit())) << how;
        std::vector<std::string> seen = lines(probe.output());
        ASSERT_GE(seen.size(), 2u) << how;
        EXPECT_EQ(seen[seen.size() - 2], "exit") << how;
        EXPECT_EQ(seen.back(), "destructor") << how;
        EXPECT_EQ(probe.errors(), "") << how;
    }
}

TEST_F(RealBinary, ExitFromInsideSetupRunsTheExitPath) {
    Child probe(PROBE_PATH, {"PROBE_EXIT_IN_SETUP=1"});
    EXPECT_TRUE(exitedWithZero(probe.waitForExit()));
    // The missing "setup end" shows that setup was left midway. std::exit does not unwind the
    // stack, so the last two lines come from work done as the process exits.
    EXPECT_EQ(lines(probe.output()), (std::vector<std::string>{"setup 1024x768", "exit", "destructor"}));
}

TEST_F(RealBinary, SnowsceneGoesFullScreenWithItsRateAsTitleAndEndsOnEscape) {
    Child scene(SNOWSCENE_PATH, {}, PROJECT_ROOT);
    // This title carries no pid, so the window is known only by the form of its rate, such as
    // "60.0000000".
    unsigned long window = findWindow("^[0-9]+\\.[0-9]{7}$");
    ASSERT_NE(window, 0u) << scene.output() << scene.errors();
    auto [w, h] = screenSize();
    std::string fullSize = std::to_string(w) + "x" + std::to_string(h);
    std::string geometry;
    // The title can appear before the switch to full screen is complete, so the geometry is polled
    // until it shows the screen's size.
    for (int i = 0; i < 500 && geometry.find(fullSize) == std::string::npos; ++i) {
        std::this_thread::sleep_for(20ms);
        geometry = run("xdotool getwindowgeometry " + std::to_string(window));
    }
    EXPECT_NE(geometry.find(fullSize), std::string::npos) << geometry;
    std::string title = run("xdotool getwindowname " + std::to_string(window));
    EXPECT_TRUE(isRateTitle(title)) << title;

    pressKeys(window, "Escape");
    EXPECT_TRUE(exitedWithZero(scene.waitForExit()));
}

TEST_F(RealBinary, SnowsceneEndsWithCodeZeroWhenItsWindowIsClosed) {
    Child scene(SNOWSCENE_PATH, {}, PROJECT_ROOT);
    unsigned long window = findWindow("^[0-9]+\\.[0-9]{7}$");
    ASSERT_NE(window, 0u);
    sendCloseRequest(window);
    EXPECT_TRUE(exitedWithZero(scene.waitForExit()));
}

TEST(NoDisplay, SnowsceneSaysSoInOneLineAndFails) {
    // The override replaces the inherited DISPLAY, so this test needs no screen and runs outside
    // the RealBinary fixture.
    Child scene(SNOWSCENE_PATH, {"DISPLAY=:7391"}, PROJECT_ROOT);
    int status = scene.waitForExit();
    ASSERT_GE(status, 0);
    // Tells an orderly exit with a failure code from an abort, which would end the process by a
    // signal.
    EXPECT_TRUE(WIFEXITED(status)) << "ended by a signal";
    EXPECT_NE(WEXITSTATUS(status), 0);
    std::vector<std::string> said = lines(scene.errors());
    ASSERT_EQ(said.size(), 1u) << scene.errors();
    EXPECT_NE(said[0].find("xvfb-run"), std::string::npos);
    EXPECT_EQ(scene.output(), "");
}
}  // namespace
