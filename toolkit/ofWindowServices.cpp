/*
 * Forwards free-function calls to one registered window, so callers need no window object. The
 * pointer is tested in each service call, which makes calls before registration or after clearing
 * harmless: queries give 0 and commands are dropped.
 */
#include "ofWindowServices.h"

#include "ofAppBaseWindow.h"

namespace {
// Not owned: nothing here deletes it. Whoever registers a window must register another one or null
// before destroying it, or later calls would use a dead object.
ofAppBaseWindow* currentWindow = nullptr;
}

void ofSetCurrentWindow(ofAppBaseWindow* window) { currentWindow = window; }
ofAppBaseWindow* ofGetCurrentWindow() { return currentWindow; }

int ofGetWidth() { return currentWindow ? currentWindow->getWidth() : 0; }
int ofGetHeight() { return currentWindow ? currentWindow->getHeight() : 0; }
int ofGetScreenWidth() { return currentWindow ? currentWindow->getScreenWidth() : 0; }
int ofGetScreenHeight() { return currentWindow ? currentWindow->getScreenHeight() : 0; }

void ofSetFullscreen(bool fullscreen) {
    if (currentWindow) currentWindow->setFullscreen(fullscreen);
}

void ofSetWindowTitle(const std::string& title) {
    if (currentWindow) currentWindow->setWindowTitle(title);
}

void ofHideCursor() {
    if (currentWindow) currentWindow->hideCursor();
}

void ofShowCursor() {
    if (currentWindow) currentWindow->showCursor();
}

void ofSetFrameRate(int targetRate) {
    if (currentWindow) currentWindow->setFrameRate(static_cast<float>(targetRate));
}

float ofGetFrameRate() { return currentWindow ? currentWindow->getFrameRate() : 0; }
int ofGetFrameNum() { return currentWindow ? currentWindow->getFrameNum() : 0; }

void ofSetFrameHold(ofFrameHold* hold) {
    if (currentWindow) currentWindow->setFrameHold(hold);
}
