#pragma once
// A window that exists only as a size: lets headless code and tests use ofGetWidth,
// ofRandomWidth and the other window services without a display.

#include "ofAppBaseWindow.h"

class ofAppNullWindow : public ofAppBaseWindow {
public:
    ofAppNullWindow(int width = 1024, int height = 768) : width(width), height(height) {}

    void setupOpenGL(int w, int h, int mode) override {
        width = w;
        height = h;
        windowMode = mode;
    }
    void runAppViaInfiniteLoop(ofBaseApp*) override {}

    int getWidth() const override { return width; }
    int getHeight() const override { return height; }
    int getWindowMode() const override { return windowMode; }
    int getScreenWidth() const override { return screenWidth; }
    int getScreenHeight() const override { return screenHeight; }
    void setFullscreen(bool fullscreen) override { windowMode = fullscreen ? OF_FULLSCREEN : OF_WINDOW; }
    void setWindowTitle(const std::string& t) override { title = t; }
    void hideCursor() override {}
    void showCursor() override {}

    void setFrameRate(float targetRate) override { frameRate = targetRate; }
    float getFrameRate() const override { return frameRate; }
    int getFrameNum() const override { return 0; }

    int width, height;
    int screenWidth = 0, screenHeight = 0;  // no screen unless a test gives it one
    int windowMode = OF_WINDOW;
    float frameRate = 60;
    std::string title;
};
