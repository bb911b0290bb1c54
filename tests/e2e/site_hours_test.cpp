// The real program under Xvfb with the virtual camera, on the real clock, fitted to its site
// through its default settings file (XDG_CONFIG_HOME) and SIGHUP, with a stand-in for systemd's
// notification socket: reloaded hours that close it for the next minute, at that minute, make the
// screen black and close the camera (its threads end) while the watchdog is still fed and the
// status line says until when; a reload with a bad value is one line and changes nothing; the
// minute after, the scene opens again by itself with the camera back.
//
// One run; it waits for at most two minutes of the real clock. Time-outs only stop a hang.

#include "Display.h"
#include "SceneProcess.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// systemd's side of NOTIFY_SOCKET: every notice the program sent, in order. It reads them as they
// come, as systemd does: a full socket would hold the program's frame loop up.
class NotifyListener {
public:
    explicit NotifyListener(const std::string& path) {
        fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof(address.sun_path) - 1);
        bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
        if (bound) reader = std::thread([this] { read(); });
    }
    ~NotifyListener() {
        stop = true;
        if (reader.joinable()) reader.join();
        close(fd);
    }
    bool ok() const { return bound; }
    std::vector<std::string> statuses() {
        std::lock_guard<std::mutex> hold(lock);
        std::vector<std::string> found;
        for (const std::string& notice : received) {
            if (notice.rfind("STATUS=", 0) == 0) found.push_back(notice.substr(7));
        }
        return found;
    }
    std::string lastStatus() {
        const std::vector<std::string> all = statuses();
        return all.empty() ? "" : all.back();
    }
    int count(const std::string& notice) {
        std::lock_guard<std::mutex> hold(lock);
        return static_cast<int>(std::count(received.begin(), received.end(), notice));
    }

private:
    void read() {
        while (!stop) {
            pollfd waiting{fd, POLLIN, 0};
            if (poll(&waiting, 1, 100) != 1) continue;
            char buffer[4096];
            const ssize_t length = recv(fd, buffer, sizeof(buffer), 0);
            if (length <= 0) continue;
            std::lock_guard<std::mutex> hold(lock);
            received.emplace_back(buffer, static_cast<size_t>(length));
        }
    }

    int fd = -1;
    bool bound = false;
    std::atomic<bool> stop{false};
    std::mutex lock;
    std::vector<std::string> received;
    std::thread reader;
};

std::tm localNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

std::string clock(int minuteOfDay) {
    char text[8];
    std::snprintf(text, sizeof(text), "%02d:%02d", (minuteOfDay / 60) % 24, minuteOfDay % 60);
    return text;
}

int occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

bool waitFor(const std::function<bool()>& done, std::chrono::seconds limit) {
    const Clock::time_point until = Clock::now() + limit;
    while (Clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(100ms);
    }
    return done();
}

// The share of the screen that is black.
double blackShare(const Screenshot& shot) {
    if (shot.empty()) return 0;
    long black = 0;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const unsigned char* p = shot.at(x, y);
            black += p[0] < 3 && p[1] < 3 && p[2] < 3;
        }
    }
    return static_cast<double>(black) / (static_cast<double>(shot.width) * shot.height);
}

TEST(OpeningHours, ReloadedHoursCloseItAtTheirTimeAndOpenItAgainAndABadReloadChangesNothing) {
    if (!haveDisplay()) GTEST_SKIP() << "needs a display";
    SceneWorkDir dir;
    for (const char* media : {"bgs", "flakes", "sfx"}) dir.linkMedia(media);
    dir.copyCameraConfig();
    runCommand("mkdir -p '" + dir.path() + "/config/snowscene'");
    const std::string settingsFile = dir.path() + "/config/snowscene/settings.ini";
    NotifyListener systemd(dir.path() + "/notify");
    ASSERT_TRUE(systemd.ok());

    SceneProcess scene(dir, {"XDG_CONFIG_HOME=" + dir.path() + "/config", "NOTIFY_SOCKET=" + dir.path() + "/notify",
                             "WATCHDOG_USEC=2000000", "ALSOFT_DRIVERS=null", "SNOWSCENE_VIRTUAL_SCRIPT=people"});
    ASSERT_TRUE(scene.waitForWindow(30000)) << scene.output();
    ASSERT_TRUE(waitFor([&] { return scene.output().find("Camera opened: ") != std::string::npos; }, 60s))
        << scene.output();
    ASSERT_TRUE(waitFor([&] { return systemd.lastStatus().find(" fps") != std::string::npos; }, 30s))
        << systemd.lastStatus();
    EXPECT_EQ(systemd.lastStatus().rfind("Open; camera ", 0), 0u) << systemd.lastStatus();
    const int openThreads = scene.threadCount();
    // The first background fades in from black.
    double openBlack = 1;
    EXPECT_TRUE(waitFor([&] { return (openBlack = blackShare(scene.screenshot())) < 0.5; }, 30s)) << "the scene shows";

    // Hours that close it for the next minute only: open from the minute after round to the next.
    const std::tm now = localNow();
    const int thisMinute = now.tm_hour * 60 + now.tm_min;
    const std::string opening = clock(thisMinute + 2), closing = clock(thisMinute + 1);
    dir.writeFile("config/snowscene/settings.ini", "# the site\nhours = \"" + opening + "-" + closing + "\"\n");
    scene.sendSignal(SIGHUP);
    ASSERT_TRUE(waitFor([&] { return scene.output().find("Settings reloaded from " + settingsFile) != std::string::npos; },
                        10s))
        << scene.output();
    EXPECT_TRUE(waitFor([&] { return systemd.lastStatus().rfind("Open until " + closing + "; camera ", 0) == 0; }, 10s))
        << systemd.lastStatus();
    const std::string closedLine = "Opening hours: closed until " + opening + ", camera off";
    ASSERT_TRUE(waitFor([&] { return scene.output().find(closedLine) != std::string::npos; }, 75s))
        << scene.output();
    EXPECT_EQ(occurrences(scene.output(), "Opening hours: "), 1) << "one line at the closing: " << scene.output();
    std::this_thread::sleep_for(1s);
    const int closedThreads = scene.threadCount();
    const double closedBlack = blackShare(scene.screenshot());
    EXPECT_GT(closedBlack, 0.999) << "the screen is black";
    EXPECT_LT(closedThreads, openThreads) << "the capture thread and the camera's own end with it";
    EXPECT_TRUE(waitFor([&] { return systemd.lastStatus().rfind("Closed until " + opening + "; camera off", 0) == 0; },
                        5s))
        << systemd.lastStatus();
    const int pingsWhenClosed = systemd.count("WATCHDOG=1");

    // A bad value: one line naming it, and the hours stay as they were (still closed).
    dir.writeFile("config/snowscene/settings.ini", "hours = \"" + opening + "-25:00\"\n");
    scene.sendSignal(SIGHUP);
    ASSERT_TRUE(waitFor([&] { return scene.output().find("Settings not reloaded") != std::string::npos; }, 10s))
        << scene.output();
    const std::string console = scene.output();
    const std::string refusal = console.substr(console.find("Settings not reloaded"));
    EXPECT_EQ(refusal.substr(0, refusal.find('\n')),
              "Settings not reloaded, the running ones stay: --hours: must be HH:MM-HH:MM, several separated by "
              "commas: \"" + opening + "-25:00\" is not a range of times HH:MM-HH:MM (00:00 to 24:00)");
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(scene.output().find("Opening hours: open"), std::string::npos) << "still closed";
    EXPECT_GT(blackShare(scene.screenshot()), 0.999);

    // The next minute opens it again by itself, the camera with it.
    const std::string openLine = "Opening hours: open until " + closing;
    ASSERT_TRUE(waitFor([&] { return scene.output().find(openLine) != std::string::npos; }, 75s)) << scene.output();
    EXPECT_EQ(occurrences(scene.output(), "Opening hours: "), 2) << scene.output();
    EXPECT_GT(systemd.count("WATCHDOG=1"), pingsWhenClosed) << "the watchdog was fed while closed";
    EXPECT_TRUE(waitFor([&] { return occurrences(scene.output(), "Camera opened: ") == 2; }, 30s)) << scene.output();
    EXPECT_TRUE(waitFor([&] { return blackShare(scene.screenshot()) < 0.5; }, 30s)) << "the scene shows again";
    EXPECT_TRUE(waitFor([&] { return systemd.lastStatus().rfind("Open until " + closing + "; camera ", 0) == 0 &&
                                     systemd.lastStatus().find(" fps") != std::string::npos; },
                        20s))
        << systemd.lastStatus();
    std::printf("threads open %d, closed %d; black share open %.3f, closed %.4f; status lines %zu; last: %s\n",
                openThreads, closedThreads, openBlack, closedBlack, systemd.statuses().size(),
                systemd.lastStatus().c_str());

    scene.pressKey("Escape");
    EXPECT_EQ(scene.waitForExit(5000), 0);
}

}  // namespace
