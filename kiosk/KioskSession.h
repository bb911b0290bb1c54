#pragma once
// The kiosk session's main process. It starts the compositor with the scene as its child,
// relays the scene's notices to systemd (NotifyRelay.h), and ends the session in order when
// systemd stops it or its watchdog fires: first the scene, then the compositor once it has seen
// its client go, then whatever is left. Asked first, the compositor (Debian's cage) aborts on an
// assertion on its way out; ending its client is the way it expects to end.
//
// It is a child subreaper, so what the compositor leaves behind (Xwayland) comes back to it and
// nothing of the session outlives the unit's main process: the login session's scope, where
// these processes live, is not ended by systemd when the unit stops.

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace kiosk {

class NotifyRelay;

struct SessionGrace {
    // How long a signalled scene has to end before it is killed.
    std::chrono::milliseconds client{5000};
    // How long the compositor has to end after its client has gone, before it is asked to (and
    // again before it is killed with everything else of the session).
    std::chrono::milliseconds compositor{3000};
};

class KioskSession {
public:
    // `command`: the compositor and its arguments, the scene among them.
    explicit KioskSession(std::vector<std::string> command, SessionGrace grace = {});
    ~KioskSession();

    // Runs the session until the compositor has ended and nothing of it is left. Returns the
    // compositor's exit status (128 + the signal that ended it), or 1 when it could not start.
    int run();

private:
    using Clock = std::chrono::steady_clock;
    enum class Stop { none, clientAsked, clientKilled, compositorAsked, allKilled };

    bool start();
    void onSignal(int signal);
    void reapChildren();
    void beginStop(int signal);
    void advanceStop();
    std::vector<pid_t> clients() const;
    std::vector<pid_t> sessionProcesses() const;
    void endEverythingLeft();
    int pollTimeoutMillis() const;

    std::vector<std::string> command_;
    SessionGrace grace_;
    std::unique_ptr<NotifyRelay> relay_;
    int signals_ = -1;
    pid_t compositor_ = 0;
    // Children we did not start: systemd's PAM helper, which ends the login session when we end.
    std::vector<pid_t> inherited_;
    int status_ = 1;
    bool compositorEnded_ = false;
    Stop stop_ = Stop::none;
    Clock::time_point nextStep_{};
};

}  // namespace kiosk
