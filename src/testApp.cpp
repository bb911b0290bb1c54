#include "testApp.h"

void testApp::setup() {
    ofSetFrameRate(60);
    ofBackground(50, 50, 50);
    ofEnableAlphaBlending();
    ofSetFullscreen(true);
    ofHideCursor();
    debug = false;
}

void testApp::update() {
    ofSetWindowTitle(ofToString(ofGetFrameRate(), 7));
}

void testApp::draw() {}

void testApp::windowResized(int, int) {}
void testApp::keyPressed(int) {}
void testApp::keyReleased(int) {}
void testApp::mouseMoved(int, int) {}
void testApp::mouseDragged(int, int, int) {}
void testApp::mousePressed(int, int, int) {}
void testApp::mouseReleased(int, int, int) {}
