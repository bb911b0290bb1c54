#include "ofAppRunner.h"

#include "ofWindowServices.h"

// Placeholder until the frame loop lands.
namespace {
ofBaseApp* currentApp = nullptr;
}

void ofSetupOpenGL(ofAppBaseWindow* window, int width, int height, int screenMode) {
    ofSetCurrentWindow(window);
    window->setupOpenGL(width, height, screenMode);
}

void ofRunApp(ofBaseApp* app) {
    currentApp = app;
    app->setup();
    app->update();
}

ofBaseApp* ofGetAppPtr() { return currentApp; }
