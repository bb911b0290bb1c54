#include "Display.h"

#include <gtest/gtest.h>

// After gtest: Xlib defines macros (None, Bool) that clash with its names.
#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

bool displayNamed() {
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0';
}

void holdDisplay() {
    static Display* display = nullptr;
    static bool tried = false;
    if (tried) return;
    tried = true;
    if (!displayNamed()) return;
    for (int attempt = 0; attempt < 50 && display == nullptr; ++attempt) {
        display = XOpenDisplay(nullptr);
        if (display == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Left open on purpose: closing it at exit would only set off the reset we avoid.
}

class HeldDisplay : public testing::Environment {
public:
    void SetUp() override { holdDisplay(); }
};

testing::Environment* const held = testing::AddGlobalTestEnvironment(new HeldDisplay);

}  // namespace

bool haveDisplay() {
    holdDisplay();
    return displayNamed();
}
