#pragma once
// Start-up and the exit path.

#include "ofAppBaseWindow.h"
#include "ofBaseApp.h"

// Makes `window` current and creates its GL window.
void ofSetupOpenGL(ofAppBaseWindow* window, int width, int height, int screenMode);

// Registers `app` (the toolkit owns it from here), registers the exit path, seeds the random
// generator, resets the clock, runs setup and the first update, then the frame loop.
// Does not return in normal operation.
void ofRunApp(ofBaseApp* app);

ofBaseApp* ofGetAppPtr();
