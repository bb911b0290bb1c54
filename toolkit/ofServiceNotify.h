#pragma once
// What the frame loop tells systemd when systemd runs the program as a notify service: ready
// after the first drawn frame, a watchdog ping from the frame loop itself (so a loop or driver
// that hangs stops the pings and systemd restarts the program), and stopping on the exit path.
// Without NOTIFY_SOCKET in the environment every call does nothing.

#include <cstdint>
#include <string>

class ofServiceNotifier {
public:
    // Reads the socket and the watchdog interval (WATCHDOG_USEC) from the environment. The
    // watchdog counts when it is this process's or an ancestor's (WATCHDOG_PID): under a
    // compositor the unit's main process is the compositor, our parent.
    ofServiceNotifier();

    // After each frame has been drawn and shown; nowMillis from the toolkit's clock. Pings at
    // half the watchdog interval, as systemd advises, so one late frame does not trip it.
    void frameDrawn(std::int64_t nowMillis);
    void stopping();

private:
    bool enabled = false;
    bool ready = false;
    std::int64_t pingEveryMillis = 0;  // 0: no watchdog
    std::int64_t lastPingMillis = 0;
};

// The service's status line (STATUS=, what `systemctl status` shows), one line of text; nothing
// without NOTIFY_SOCKET.
void ofSetServiceStatus(const std::string& text);
