/*
 * Supervises one child process from its fork until nothing it left behind remains. run() calls
 * start(), which blocks the handled signals, opens a signalfd for them, sets up the relay and
 * forks; a single poll loop then takes signals and relayed messages in turn, so nothing runs in an
 * asynchronous signal handler. Stopping is a state machine: beginStop() sets stop_ and the
 * deadline nextStep_, pollTimeoutMillis() wakes the loop for that deadline, and advanceStop()
 * escalates. reapChildren() ends the loop through compositorEnded_, and endEverythingLeft() clears
 * up.
 */
#include "KioskSession.h"

#include "NotifyRelay.h"
#include "ProcessTree.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kiosk {
namespace {

// start() blocks this set and reads it through the signalfd. A signal added here needs its own
// branch in onSignal(), or it falls into the last one and stops the session.
constexpr int kHandledSignals[] = {SIGCHLD, SIGTERM, SIGINT, SIGABRT, SIGHUP};

sigset_t handledSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int s : kHandledSignals) sigaddset(&set, s);
    return set;
}

// The folder for the compositor's socket and our relay's: the unit's own runtime folder when
// it gives one (the login session's, under /run/user, is hidden from the unit), else the
// session's.
std::string runtimeFolder() {
    // systemd separates several folders with colons, and the first is taken: "/run/a:/run/b" gives
    // "/run/a". Without a colon, find() returns npos and substr() keeps the whole string.
    if (const char* unitFolder = std::getenv("RUNTIME_DIRECTORY"); unitFolder && *unitFolder) {
        std::string folder(unitFolder);
        return folder.substr(0, folder.find(':'));
    }
    const char* sessionFolder = std::getenv("XDG_RUNTIME_DIR");
    return sessionFolder ? sessionFolder : "";
}

void signalAll(const std::vector<pid_t>& pids, int signal) {
    for (const pid_t pid : pids) kill(pid, signal);
}

}  // namespace

KioskSession::KioskSession(std::vector<std::string> command, SessionGrace grace)
    : command_(std::move(command)), grace_(grace) {}

KioskSession::~KioskSession() {
    if (signals_ >= 0) close(signals_);
}

bool KioskSession::start() {
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    // Blocked before the fork, so that the SIGCHLD of a child that ends at once stays pending for
    // the signalfd instead of being lost.
    const sigset_t handled = handledSignals();
    sigset_t previous;
    sigprocmask(SIG_BLOCK, &handled, &previous);
    signals_ = signalfd(-1, &handled, SFD_CLOEXEC | SFD_NONBLOCK);
    if (signals_ < 0) {
        std::fprintf(stderr, "kiosk-session: signalfd: %s\n", std::strerror(errno));
        return false;
    }

    const std::string folder = runtimeFolder();
    // Set before the fork, so the compositor inherits it.
    if (!folder.empty()) setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    std::string childNotifySocket;
    if (const char* systemdSocket = std::getenv("NOTIFY_SOCKET"); systemdSocket && *systemdSocket) {
        if (folder.empty()) {
            std::fprintf(stderr,
                         "kiosk-session: no runtime folder for the notification relay; "
                         "the scene's notices will not reach systemd\n");
        } else {
            relay_ = std::make_unique<NotifyRelay>(folder + "/notify");
            if (relay_->isOpen()) {
                childNotifySocket = relay_->path();
            } else {
                std::fprintf(stderr, "kiosk-session: %s; the scene's notices will not reach systemd\n",
                             relay_->error().c_str());
                relay_.reset();
            }
        }
    }

    std::vector<char*> argv;
    for (std::string& word : command_) argv.push_back(word.data());
    argv.push_back(nullptr);
    // Taken before the fork, so the compositor can never count as inherited; sessionProcesses()
    // leaves these out.
    inherited_ = childrenOf(getpid());
    compositor_ = fork();
    if (compositor_ < 0) {
        std::fprintf(stderr, "kiosk-session: fork: %s\n", std::strerror(errno));
        return false;
    }
    if (compositor_ == 0) {
        // A blocked signal mask survives exec, so without this the compositor would start with
        // SIGTERM and the others blocked.
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        // Changed in the child only: sd_notify() in the parent reads the same variable, and must
        // go on finding systemd's socket there rather than the relay's own.
        if (childNotifySocket.empty()) {
            unsetenv("NOTIFY_SOCKET");
        } else {
            setenv("NOTIFY_SOCKET", childNotifySocket.c_str(), 1);
        }
        execvp(argv[0], argv.data());
        std::fprintf(stderr, "kiosk-session: cannot run %s: %s\n", argv[0], std::strerror(errno));
        // Reached only when exec failed. _exit() skips the exit handlers and stdio buffers copied
        // from the parent; run() then returns 127.
        _exit(127);
    }
    return true;
}

int KioskSession::run() {
    if (command_.empty() || !start()) return 1;
    while (!compositorEnded_) {
        // poll() ignores an entry with a negative descriptor, so a session without a relay needs
        // no separate case.
        pollfd waits[2] = {{signals_, POLLIN, 0}, {relay_ ? relay_->fd() : -1, POLLIN, 0}};
        if (poll(waits, 2, pollTimeoutMillis()) < 0 && errno != EINTR) break;
        signalfd_siginfo info;
        while (read(signals_, &info, sizeof(info)) == sizeof(info)) onSignal(static_cast<int>(info.ssi_signo));
        if (relay_ && (waits[1].revents & POLLIN)) {
            while (relay_->relayOne()) {}
        }
        // Once the compositor is reaped its pid may belong to another process, so no further stop
        // step may signal it.
        if (!compositorEnded_) advanceStop();
    }
    endEverythingLeft();
    return status_;
}

void KioskSession::onSignal(int signal) {
    if (signal == SIGCHLD) {
        reapChildren();
    } else if (signal == SIGABRT) {
        // systemd's watchdog: the scene stopped pinging. Its own abort shows where it hung.
        beginStop(SIGABRT);
    } else if (signal == SIGHUP) {
        // systemctl reload: the scene reads its settings file again.
        signalAll(clients(), SIGHUP);
    } else {
        beginStop(SIGTERM);
    }
}

void KioskSession::reapChildren() {
    int status = 0;
    pid_t pid;
    // Pending SIGCHLDs merge into one, so a single signal can stand for several ended children;
    // the loop reaps until none is waiting.
    while ((pid = waitpid(-1, &status, WNOHANG)) > 0) {
        if (pid != compositor_) continue;
        compositorEnded_ = true;
        // A compositor ended by SIGTERM (15) gives 128 + 15 = 143.
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
}

// The scene: the compositor's child (cage starts its one client itself, and Xwayland apart).
std::vector<pid_t> KioskSession::clients() const { return childrenOf(compositor_); }

void KioskSession::beginStop(int signal) {
    // The first request wins: a SIGTERM that follows the watchdog's SIGABRT neither signals the
    // scene again nor moves the deadline.
    if (stop_ != Stop::none) return;
    signalAll(clients(), signal);
    stop_ = Stop::clientAsked;
    nextStep_ = Clock::now() + grace_.client;
}

void KioskSession::advanceStop() {
    // Takes at most one step per call, each setting the next deadline. With the default grace the
    // scene is killed about 5 s after the request, the compositor asked at 8 s and everything
    // killed at 11 s, unless the compositor ends sooner.
    if (stop_ == Stop::none || Clock::now() < nextStep_) return;
    switch (stop_) {
    case Stop::clientAsked:
        signalAll(clients(), SIGKILL);
        stop_ = Stop::clientKilled;
        nextStep_ = Clock::now() + grace_.compositor;
        break;
    case Stop::clientKilled:
        kill(compositor_, SIGTERM);
        stop_ = Stop::compositorAsked;
        nextStep_ = Clock::now() + grace_.compositor;
        break;
    case Stop::compositorAsked:
        signalAll(sessionProcesses(), SIGKILL);
        stop_ = Stop::allKilled;
        nextStep_ = Clock::time_point::max();
        break;
    default: break;
    }
}

int KioskSession::pollTimeoutMillis() const {
    if (stop_ == Stop::none || stop_ == Stop::allKilled) return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(nextStep_ - Clock::now()).count();
    // The cast cuts off part milliseconds: 0.4 ms left would become a timeout of 0, and the loop
    // would spin until the deadline. The extra 1 wakes it just after instead.
    return static_cast<int>(std::max<long long>(left, 0) + 1);
}

// Everything we started, and what it left to us: the compositor, its client, Xwayland.
std::vector<pid_t> KioskSession::sessionProcesses() const {
    std::vector<pid_t> found;
    for (const pid_t child : childrenOf(getpid())) {
        if (std::find(inherited_.begin(), inherited_.end(), child) != inherited_.end()) continue;
        found.push_back(child);
        const std::vector<pid_t> below = descendantsOf(child);
        found.insert(found.end(), below.begin(), below.end());
    }
    return found;
}

// The compositor has ended; what it left behind (Xwayland, a client it did not wait for) is
// ended too, asked first, and reaped.
void KioskSession::endEverythingLeft() {
    std::vector<pid_t> left = sessionProcesses();
    signalAll(left, SIGTERM);
    const auto deadline = Clock::now() + grace_.compositor;
    while (!left.empty() && Clock::now() < deadline) {
        usleep(50 * 1000);
        // An ended child stays listed in /proc until it is reaped, so reaping comes before the new
        // listing; otherwise the wait would run to its deadline.
        reapChildren();
        left = sessionProcesses();
    }
    signalAll(left, SIGKILL);
    // Only these: waiting for any child would wait for the PAM helper, which waits for us.
    for (const pid_t pid : left) waitpid(pid, nullptr, 0);
}

}  // namespace kiosk
