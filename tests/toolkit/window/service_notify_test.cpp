// The frame loop as systemd sees it: the probe application run with NOTIFY_SOCKET naming a
// datagram socket of the test's own, standing in for systemd, and a watchdog interval.
#include "gl_window.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TempFolder.h"

extern char** environ;

namespace {
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// What systemd would receive, each message with the time it came.
class NotifySocket {
public:
    explicit NotifySocket(const std::string& socketPath) : path(socketPath) {
        fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof(address.sun_path) - 1);
        bound = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~NotifySocket() {
        if (fd >= 0) close(fd);
        unlink(path.c_str());
    }

    struct Message {
        std::string text;
        Clock::time_point at;
    };
    // Waits up to `wait` for one message; false when none came.
    bool receive(Message& message, std::chrono::milliseconds wait) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(wait.count())) != 1) return false;
        char buffer[4096];
        const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
        if (n < 0) return false;
        message = {std::string(buffer, static_cast<size_t>(n)), Clock::now()};
        return true;
    }

    bool bound = false;

private:
    std::string path;
    int fd = -1;
};

// The probe, or `launcher` with the probe's path as its last argument; in a process group of
// its own, so that the whole group can be ended.
pid_t spawnProbe(const std::vector<std::string>& extra, const std::string& outPath,
                 std::vector<std::string> launcher = {}) {
    std::vector<std::string> env(extra);
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    launcher.push_back(PROBE_PATH);
    std::vector<char*> argv;
    for (std::string& a : launcher) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string runCommand(const std::string& command) {
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof(buffer), pipe)) text += buffer;
        pclose(pipe);
    }
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

long long msBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(b - a).count();
}

// Ready once the first frame is drawn; then a ping every half interval (500 ms of a 1 s
// watchdog) while frames are drawn, none while the loop is held (2.5 s, long enough for systemd
// to restart it), again once it draws; stopping on the exit path, and nothing after it.
TEST(ServiceNotify, ReadyAfterTheFirstFramePingsFromTheLoopStoppingAtExit) {
    if (!haveDisplay()) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    constexpr long long kPingMs = 500, kHoldMs = 2500;
    TempFolder folder("service-notify");
    NotifySocket systemd(folder.path("notify"));
    ASSERT_TRUE(systemd.bound);
    const std::string out = folder.path("probe.out");
    // The hold comes at the 120th update, a couple of seconds of frames in.
    const pid_t probe = spawnProbe({"NOTIFY_SOCKET=" + folder.path("notify"), "WATCHDOG_USEC=1000000",
                                    "PROBE_HOLD=120:" + std::to_string(kHoldMs)},
                                   out);
    ASSERT_GT(probe, 0);

    std::vector<NotifySocket::Message> messages;
    NotifySocket::Message message;
    ASSERT_TRUE(systemd.receive(message, 60000ms)) << "no message at all";
    messages.push_back(message);
    EXPECT_EQ(message.text, "READY=1");
    EXPECT_NE(slurp(out).find("\ndraw 1 "), std::string::npos) << "ready before the first frame:\n" << slurp(out);

    // Frames, the hold, and frames again: until three pings have come after the hold.
    int pingsAfterHold = 0;
    bool held = false;
    while (pingsAfterHold < 3 && systemd.receive(message, 60000ms)) {
        messages.push_back(message);
        held = held || slurp(out).find("\nhold ") != std::string::npos;
        if (held && msBetween(messages[messages.size() - 2].at, message.at) < kHoldMs) ++pingsAfterHold;
    }
    ASSERT_EQ(pingsAfterHold, 3) << slurp(out);

    // Escape runs the exit path.
    const std::string window =
        runCommand("xdotool search --name '^probe " + std::to_string(probe) + "$' 2>/dev/null | head -1");
    ASSERT_FALSE(window.empty());
    runCommand("xdotool windowfocus " + window + " key Escape 2>/dev/null");
    while (messages.back().text != "STOPPING=1" && systemd.receive(message, 30000ms)) messages.push_back(message);
    int status = -1;
    waitpid(probe, &status, 0);
    while (systemd.receive(message, 0ms)) messages.push_back(message);  // anything after it
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(messages.back().text, "STOPPING=1");

    int holdGaps = 0;
    for (size_t k = 1; k + 1 < messages.size(); ++k) {
        EXPECT_EQ(messages[k].text, "WATCHDOG=1") << "message " << k;
        const long long gap = msBetween(messages[k - 1].at, messages[k].at);
        // Never faster than asked; later only by about a frame, but for the held loop.
        EXPECT_GE(gap, kPingMs - 20) << "ping " << k;
        if (gap >= kHoldMs) {
            ++holdGaps;
        } else {
            EXPECT_LT(gap, 2 * kPingMs) << "ping " << k << ": systemd would have restarted it";
        }
    }
    EXPECT_EQ(holdGaps, 1) << "one silence, the held loop's";
}

// Under a compositor the unit's main process, whose pid systemd gives as WATCHDOG_PID, is the
// compositor and the program its child: the watchdog is still the program's to feed (the unit
// lets its children notify). A WATCHDOG_PID that is neither the program nor an ancestor of it
// is someone else's watchdog: the program sends ready, but no pings.
TEST(ServiceNotify, WatchdogOfAnAncestorIsFedAndAnyOtherIsNot) {
    if (!haveDisplay()) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    // Someone else: a process beside the probe, alive all along.
    const pid_t stranger = spawnProbe({}, "/dev/null", {"/bin/sleep", "600"});
    ASSERT_GT(stranger, 0);
    struct Case {
        const char* name;
        std::string launch;  // sh -c script that runs the probe ("$0") as its child
        bool pings;
    };
    const Case cases[] = {
        {"the parent's", "export WATCHDOG_PID=$$; \"$0\"; exit $?", true},
        {"a stranger's", "export WATCHDOG_PID=" + std::to_string(stranger) + "; \"$0\"; exit $?", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder("service-notify-parent");
        NotifySocket systemd(folder.path("notify"));
        ASSERT_TRUE(systemd.bound);
        const pid_t group = spawnProbe({"NOTIFY_SOCKET=" + folder.path("notify"), "WATCHDOG_USEC=1000000"},
                                       folder.path("probe.out"), {"/bin/sh", "-c", c.launch});
        ASSERT_GT(group, 0);
        NotifySocket::Message message;
        EXPECT_TRUE(systemd.receive(message, 60000ms) && message.text == "READY=1") << slurp(folder.path("probe.out"));
        // Pings every 500 ms; three seconds of silence means none are coming.
        const bool pinged = systemd.receive(message, 3000ms);
        EXPECT_EQ(pinged, c.pings) << message.text;
        if (pinged) {
            EXPECT_EQ(message.text, "WATCHDOG=1");
        }
        kill(-group, SIGTERM);
        waitpid(group, nullptr, 0);
    }
    kill(-stranger, SIGTERM);
    waitpid(stranger, nullptr, 0);
}

}  // namespace
