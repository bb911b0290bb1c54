/*
 * Keeps one GLUT window and one HookApp for the whole process. Each drawFrame() puts its scene in
 * the app's draw hook, steps the loop until the hook has run, and copies the back buffer inside
 * that same hook, before control returns to the window.
 */
#include "gl_window.h"

#include "ofGraphicsSetup.h"
#include "ofMain.h"

#include <GL/gl.h>
#include <X11/Xlib.h>

#include <cstdlib>

Rgb Frame::at(int x, int y) const {
    // Rows are stored bottom first, so y is flipped: at height 768, y = 0 reads row 767.
    size_t i = (static_cast<size_t>(height - 1 - y) * width + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
}

ofAppGlutWindow& windowWith(HookApp& app) {
    static ofAppGlutWindow* window = [] {
        auto* w = new ofAppGlutWindow();
        ofSetupOpenGL(w, 1024, 768, OF_WINDOW);
        return w;
    }();
    window->attachApp(&app);
    return *window;
}

Frame readBackBuffer() {
    Frame frame;
    frame.width = ofGetWidth();
    frame.height = ofGetHeight();
    frame.rgba.resize(static_cast<size_t>(frame.width) * frame.height * 4);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, frame.width, frame.height, GL_RGBA, GL_UNSIGNED_BYTE, frame.rgba.data());
    return frame;
}

void GlWindowTest::SetUp() {
    if (!haveDisplay()) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    // An empty scene brings the window up first, so the GL calls below have a context.
    drawFrame([] {});
    ofBackground(50, 50, 50);
    ofEnableAlphaBlending();
}

Frame drawFrame(const std::function<void()>& scene) {
    static HookApp app;
    Frame frame;
    bool drawn = false;
    app.onDraw = [&] {
        scene();
        ofEndCircleRun();   // a clear still waiting for the first drawing happens now
        frame = readBackBuffer();
        drawn = true;
    };
    ofAppGlutWindow& window = windowWith(app);
    // The first frames wait for the window to be mapped.
    for (int turn = 0; turn < 500 && !drawn; ++turn) window.stepFrame();
    // The hook holds references to this call's locals, so it is dropped before they go. If no turn
    // drew, the frame returned is 0 by 0.
    app.onDraw = nullptr;
    return frame;
}

::testing::AssertionResult looksLike(const Rgb& actual, const Rgb& expected, int tolerance) {
    // Each channel is checked alone and the tolerance is inclusive: 50 with tolerance 2 accepts 48
    // to 52.
    for (int i = 0; i < 3; ++i) {
        if (std::abs(actual[i] - expected[i]) > tolerance) {
            return ::testing::AssertionFailure() << "pixel (" << actual[0] << ", " << actual[1] << ", " << actual[2]
                                                 << "), expected (" << expected[0] << ", " << expected[1] << ", "
                                                 << expected[2] << ")";
        }
    }
    return ::testing::AssertionSuccess();
}
