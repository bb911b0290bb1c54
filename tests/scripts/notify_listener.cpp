// Stands in for systemd's notification socket: binds a datagram socket at PATH (any user may
// send to it, as the kiosk's user will), prints every message as it comes, and ends with status 0
// once the WORDs have come in that order (other messages between them are fine), 1 when SECONDS
// pass first.
//   notify_listener PATH SECONDS WORD...
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s PATH SECONDS WORD...\n", argv[0]);
        return 2;
    }
    const std::string path = argv[1];
    sockaddr_un address{};
    if (path.size() >= sizeof(address.sun_path)) {
        std::fprintf(stderr, "notify_listener: path too long: %s\n", path.c_str());
        return 2;
    }
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof(address.sun_path) - 1);
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    unlink(path.c_str());
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        chmod(path.c_str(), 0666) != 0) {
        std::fprintf(stderr, "notify_listener: cannot listen at %s: %s\n", path.c_str(), std::strerror(errno));
        return 2;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[2]));
    int next = 3;  // the next word awaited
    while (next < argc) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, static_cast<int>(left)) != 1) break;
        char buffer[4096];
        const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0) continue;
        const std::string message(buffer, static_cast<size_t>(n));
        std::printf("%s\n", message.c_str());
        std::fflush(stdout);
        if (message == argv[next]) ++next;
    }
    close(fd);
    unlink(path.c_str());
    if (next < argc) {
        std::fprintf(stderr, "notify_listener: no %s within %s s\n", argv[next], argv[2]);
        return 1;
    }
    return 0;
}
