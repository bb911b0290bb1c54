#include "ofAppRunner.h"

#include "ofSoundPlayer.h"
#include "ofWindowServices.h"

#include <cstdlib>

namespace {
ofBaseApp* currentApp = nullptr;

// Runs from the process's exit handlers whatever ends the process (Escape, a window close,
// an exit from inside setup), always on the main thread.
void exitPath() {
    if (ofAppBaseWindow* window = ofGetCurrentWindow()) window->exiting();
    ofSoundShutdown();
    ofBaseApp* app = currentApp;
    currentApp = nullptr;
    if (app == nullptr) return;
    app->exit();
    delete app;
}
}  // namespace

void ofSetupOpenGL(ofAppBaseWindow* window, int width, int height, int screenMode) {
    ofSetCurrentWindow(window);
    window->setupOpenGL(width, height, screenMode);
}

void ofRunApp(ofBaseApp* app) {
    currentApp = app;
    app->mouseX = 0;
    app->mouseY = 0;
    std::atexit(exitPath);
    if (ofAppBaseWindow* window = ofGetCurrentWindow()) window->runAppViaInfiniteLoop(app);
}

ofBaseApp* ofGetAppPtr() { return currentApp; }
