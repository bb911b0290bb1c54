// Keeps one connection to the display open for the whole test process.
//
// Without -noreset an X server (Xvfb under xvfb-run) resets whenever its last client leaves,
// and refuses connections while it does. The window code probes the display with a connection
// it closes at once, then connects again; holding a connection of our own keeps that probe from
// being the last client. The first connection retries, as the previous test process may just
// have set off a reset.

#include <gtest/gtest.h>

// After gtest: Xlib defines macros (None, Bool) that clash with its names.
#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

class HeldDisplay : public testing::Environment {
public:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) return;
        for (int attempt = 0; attempt < 50 && display == nullptr; ++attempt) {
            display = XOpenDisplay(nullptr);
            if (display == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    // Left open on purpose: closing it at exit would only set off the reset we avoid.

private:
    Display* display = nullptr;
};

testing::Environment* const held = testing::AddGlobalTestEnvironment(new HeldDisplay);

}  // namespace
