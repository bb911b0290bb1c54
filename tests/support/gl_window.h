#pragma once
// One real GL window per test process, stepped by hand, and the frame read back from the
// back buffer just before the swap.

#include "Display.h"
#include "ofAppGlutWindow.h"
#include "ofBaseApp.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

using Rgb = std::array<int, 3>;

struct Frame {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;   // as read, bottom row first

    // (x, y) in window pixels, origin top left.
    Rgb at(int x, int y) const;
};

// Calls the hooks it is given from the loop's callbacks.
class HookApp : public ofBaseApp {
public:
    void update() override { if (onUpdate) onUpdate(); }
    void draw() override { if (onDraw) onDraw(); }
    std::function<void()> onUpdate;
    std::function<void()> onDraw;
};

// The process's window (1024 by 768, windowed), set up on first use, with `app` attached.
ofAppGlutWindow& windowWith(HookApp& app);

// The back buffer as it stands, at the window's size.
Frame readBackBuffer();

// A test on the process's window, from the state the scene starts in: the window up, the grey
// background, alpha blending on. Skips without a display.
class GlWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
};

// Steps the loop until one frame has been drawn by `scene` and returns that frame.
Frame drawFrame(const std::function<void()>& scene);

::testing::AssertionResult looksLike(const Rgb& actual, const Rgb& expected, int tolerance = 2);
