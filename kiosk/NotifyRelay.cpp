/*
 * Receives notification datagrams on a Unix socket and sends them on with sd_notify(). The
 * constructor either leaves an open socket in fd_ or a reason in error_; the owner checks
 * isOpen(), polls fd() and calls relayOne() until it returns false. Each message passes through
 * withoutMainPid() on its way.
 */
#include "NotifyRelay.h"

#include <systemd/sd-daemon.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

namespace kiosk {

NotifyRelay::NotifyRelay(std::string path) : path_(std::move(path)) {
    sockaddr_un address{};
    // An equal length is refused too, as the path needs room for its closing zero byte.
    if (path_.size() >= sizeof(address.sun_path)) {
        error_ = "path too long: " + path_;
        return;
    }
    address.sun_family = AF_UNIX;
    path_.copy(address.sun_path, sizeof(address.sun_path) - 1);
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // bind() fails on a path that already exists, even if no process listens there.
    unlink(path_.c_str());
    if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        chmod(path_.c_str(), 0600) != 0) {
        error_ = "cannot listen at " + path_ + ": " + std::strerror(errno);
        if (fd >= 0) close(fd);
        return;
    }
    fd_ = fd;
}

NotifyRelay::~NotifyRelay() {
    if (fd_ < 0) return;
    close(fd_);
    unlink(path_.c_str());
}

bool NotifyRelay::relayOne() {
    // Plain recv: file descriptors sent along are not received, and the kernel closes them.
    char buffer[4096];
    const ssize_t length = recv(fd_, buffer, sizeof(buffer), 0);
    if (length < 0) return false;
    const std::string text = withoutMainPid(std::string(buffer, static_cast<size_t>(length)));
    // The 0 keeps NOTIFY_SOCKET in the environment for the next message.
    if (!text.empty()) sd_notify(0, text.c_str());
    return true;
}

std::string withoutMainPid(const std::string& message) {
    std::istringstream lines(message);
    std::string line;
    std::string kept;
    while (std::getline(lines, line)) {
        // "MAINPID=12\nREADY=1\n" becomes "READY=1"; a message of nothing else becomes empty and
        // is not sent.
        if (line.empty() || line.rfind("MAINPID=", 0) == 0) continue;
        if (!kept.empty()) kept += '\n';
        kept += line;
    }
    return kept;
}

}  // namespace kiosk
