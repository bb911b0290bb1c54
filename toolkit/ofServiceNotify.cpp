#include "ofServiceNotify.h"

#include "ofProcess.h"

#include <systemd/sd-daemon.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace {

bool isUsOrAnAncestor(pid_t pid) {
    for (pid_t p = getpid(); p > 1; p = ofGetParentPid(p)) {
        if (p == pid) return true;
    }
    return false;
}

// The watchdog interval in microseconds, 0 for none. systemd names the process whose pings it
// expects (WATCHDOG_PID, the unit's main process); in the kiosk that is the compositor that
// started us, and the unit's NotifyAccess=all lets our pings count for it. sd_watchdog_enabled()
// would see the other process id and say there is no watchdog.
std::uint64_t watchdogInterval() {
    const char* usecText = std::getenv("WATCHDOG_USEC");
    if (!usecText || !*usecText) return 0;
    char* end = nullptr;
    const unsigned long long usec = std::strtoull(usecText, &end, 10);
    if (*end != '\0' || usec == 0) return 0;
    if (const char* pidText = std::getenv("WATCHDOG_PID"); pidText && *pidText) {
        const long pid = std::strtol(pidText, &end, 10);
        if (*end != '\0' || pid <= 0 || !isUsOrAnAncestor(static_cast<pid_t>(pid))) return 0;
    }
    return usec;
}

}  // namespace

ofServiceNotifier::ofServiceNotifier() {
    const char* socket = std::getenv("NOTIFY_SOCKET");
    enabled = socket && *socket;
    const std::uint64_t usec = enabled ? watchdogInterval() : 0;
    if (usec > 0) {
        pingEveryMillis = static_cast<std::int64_t>(usec / 2000);
        if (pingEveryMillis < 1) pingEveryMillis = 1;
    }
}

void ofServiceNotifier::frameDrawn(std::int64_t nowMillis) {
    if (!enabled) return;
    if (!ready) {
        // The first frame is on the screen: the service has started.
        sd_notify(0, "READY=1");
        ready = true;
        lastPingMillis = nowMillis;
        return;
    }
    if (pingEveryMillis > 0 && nowMillis - lastPingMillis >= pingEveryMillis) {
        sd_notify(0, "WATCHDOG=1");
        lastPingMillis = nowMillis;
    }
}

void ofServiceNotifier::stopping() {
    if (enabled) sd_notify(0, "STOPPING=1");
}

void ofSetServiceStatus(const std::string& text) {
    const char* socket = std::getenv("NOTIFY_SOCKET");
    if (!socket || !*socket) return;
    // A newline would start another assignment of the notice.
    std::string line = text.substr(0, text.find('\n'));
    sd_notify(0, ("STATUS=" + line).c_str());
}
