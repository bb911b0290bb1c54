#pragma once
// The window and frame loop on freeglut.
//
// Supports: one window, double-buffered RGBA with alpha, depth and (where the display has
// one) stencil; the idle turn (limiter, hold for a frame on its way (ofFrameHold.h),
// measured rate, update) and the display turn (pending full-screen switch, clear, screen
// set-up, draw, swap); keys (special keys as code + 256; Escape ends the process); pointer
// events once a frame has been drawn; a window close ends the process through the exit
// handlers with code 0; text in GLUT's 8x13 bitmap font (ofDrawBitmapString); the GL context
// check the drawing layer asks; systemd's readiness, watchdog and stopping notices when it runs
// the program (ofServiceNotify.h).
// Limits: only one instance may set up a window; game mode is not supported.

#include "ofAppBaseWindow.h"
#include "ofFrameTiming.h"
#include "ofServiceNotify.h"

class ofFrameHold;

class ofAppGlutWindow : public ofAppBaseWindow {
public:
    ofAppGlutWindow();
    ~ofAppGlutWindow() override;

    // Prints one line and ends the process with code 1 when no display can be opened.
    void setupOpenGL(int width, int height, int screenMode) override;
    // Seeds the random generator, resets the clock, runs setup and one update, then the
    // loop, which does not return.
    void runAppViaInfiniteLoop(ofBaseApp* app) override;

    int getWidth() const override { return reportedWidth; }
    int getHeight() const override { return reportedHeight; }
    int getWindowMode() const override { return windowMode; }
    int getScreenWidth() const override;
    int getScreenHeight() const override;
    void setFullscreen(bool fullscreen) override;
    void setWindowTitle(const std::string& title) override;
    void hideCursor() override;
    void showCursor() override;

    void setFrameRate(float targetRate) override;
    float getFrameRate() const override { return timing.rate(); }
    int getFrameNum() const override { return frameCount; }
    void setFrameHold(ofFrameHold* hold) override { frameHold = hold; }
    void exiting() override { serviceNotifier.stopping(); }

    // Takes `app` and registers the event handlers without entering the loop, so a caller
    // can drive the loop itself with stepFrame().
    void attachApp(ofBaseApp* app);
    // One turn of the loop by hand: pending window events, one idle turn, and the display
    // turn it asks for.
    void stepFrame();

    // The turns themselves; the event handlers call these.
    void idleTurn();
    void displayTurn();
    void reshape(int width, int height);
    void keyDown(int key);
    void keyUp(int key);
    void mouseButton(int button, bool down, int x, int y);
    void mouseMotion(int x, int y, bool dragging);

private:
    void applyPendingModeChange();

    ofBaseApp* app = nullptr;
    ofFrameTiming timing;
    ofFrameHold* frameHold = nullptr;
    ofServiceNotifier serviceNotifier;
    int frameCount = 0;
    int windowMode = OF_WINDOW;
    bool modeChangePending = true;
    int requestedWidth = 0, requestedHeight = 0;
    int reportedWidth = 0, reportedHeight = 0;
    int savedX = 0, savedY = 0;
    int heldButton = 0;
};
