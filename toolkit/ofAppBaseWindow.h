#pragma once
// The seam between the toolkit's services and whatever window runs the frame loop.
// The GLUT window implements it for real; ofAppNullWindow stands in for headless tests.

#include <string>

class ofBaseApp;
class ofFrameHold;

enum ofWindowMode { OF_WINDOW = 0, OF_FULLSCREEN = 1, OF_GAME_MODE = 2 };

class ofAppBaseWindow {
public:
    virtual ~ofAppBaseWindow() = default;

    virtual void setupOpenGL(int width, int height, int screenMode) = 0;
    virtual void runAppViaInfiniteLoop(ofBaseApp* app) = 0;

    virtual int getWidth() const = 0;
    virtual int getHeight() const = 0;
    virtual int getWindowMode() const = 0;
    // The size of the screen the window is on, in pixels; 0 when there is no screen.
    virtual int getScreenWidth() const { return 0; }
    virtual int getScreenHeight() const { return 0; }
    virtual void setFullscreen(bool fullscreen) = 0;
    virtual void setWindowTitle(const std::string& title) = 0;
    virtual void hideCursor() = 0;
    virtual void showCursor() = 0;

    virtual void setFrameRate(float targetRate) = 0;
    virtual float getFrameRate() const = 0;
    virtual int getFrameNum() const = 0;
    // Each idle turn holds on `hold` after the limiter's sleep (null: no hold); the window
    // borrows it until it is replaced.
    virtual void setFrameHold(ofFrameHold* hold) { (void)hold; }

    // The exit path has begun: a window that someone watches says so.
    virtual void exiting() {}
};
