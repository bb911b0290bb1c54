#pragma once
// The compositor's client tells systemd it is ready and pings its watchdog, but it lives in the
// login session's scope, not in the unit's cgroup, and systemd takes no notice from there. Only
// the unit's main process (this one) is heard wherever it lives. So the client gets a
// notification socket of ours, and what comes in on it is said again to systemd from here.

#include <string>
namespace kiosk {

class NotifyRelay {
public:
    // Binds a datagram socket at `path`, replacing a stale one, open to this user only (the
    // folder it lies in is the unit's private runtime folder).
    explicit NotifyRelay(std::string path);
    ~NotifyRelay();
    NotifyRelay(const NotifyRelay&) = delete;
    NotifyRelay& operator=(const NotifyRelay&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    const std::string& error() const { return error_; }
    const std::string& path() const { return path_; }
    int fd() const { return fd_; }

    // Takes one waiting message and passes it on to systemd, less any MAINPID= line (the main
    // process is this one). False when none was waiting.
    bool relayOne();

private:
    std::string path_;
    std::string error_;
    int fd_ = -1;
};

// The message as it goes on: every line but MAINPID=.
std::string withoutMainPid(const std::string& message);

}  // namespace kiosk
