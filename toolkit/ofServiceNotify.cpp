#include "ofServiceNotify.h"

#include <systemd/sd-daemon.h>

#include <cstdlib>

ofServiceNotifier::ofServiceNotifier() {
    const char* socket = std::getenv("NOTIFY_SOCKET");
    enabled = socket && *socket;
    std::uint64_t usec = 0;
    if (enabled && sd_watchdog_enabled(0, &usec) > 0) {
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
