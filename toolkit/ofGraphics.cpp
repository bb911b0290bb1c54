#include "ofGraphics.h"

// Placeholder until the GL drawing layer lands.
void ofBackground(int, int, int) {}
void ofEnableAlphaBlending() {}
void ofDisableAlphaBlending() {}
void ofSetColor(int, int, int) {}
void ofSetColor(int, int, int, int) {}
void ofFill() {}
void ofNoFill() {}
bool ofGetFill() { return true; }
void ofCircle(float, float, float) {}
void ofRect(float, float, float, float) {}
void ofBeginShape() {}
void ofVertex(float, float) {}
void ofEndShape(bool) {}
void ofDrawBitmapString(const std::string&, float, float) {}
