#pragma once
// Window services that act on the current window. With no current window they report a
// 0 by 0 window and do nothing.

#include <string>

class ofAppBaseWindow;
class ofFrameHold;

void ofSetCurrentWindow(ofAppBaseWindow* window);
ofAppBaseWindow* ofGetCurrentWindow();

int ofGetWidth();
int ofGetHeight();
int ofGetScreenWidth();  // the screen the window is on; 0 without a window or screen
int ofGetScreenHeight();
void ofSetFullscreen(bool fullscreen);
void ofSetWindowTitle(const std::string& title);
void ofHideCursor();
void ofShowCursor();
void ofSetFrameRate(int targetRate);  // 0 switches the limiter off
float ofGetFrameRate();
int ofGetFrameNum();
// The frame loop holds its turns for the frames `hold` announces (ofFrameHold.h); null: no hold.
void ofSetFrameHold(ofFrameHold* hold);
