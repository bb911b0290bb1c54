#include "testApp.h"

#include "CameraView.h"

void testApp::setup() {
    ofSetFrameRate(60);
    ofBackground(50, 50, 50);
    ofEnableAlphaBlending();
    ofSetFullscreen(true);
    ofHideCursor();
    debug = false;

    camera.setup();
}

void testApp::update() {
    ofSetWindowTitle(ofToString(ofGetFrameRate(), 7));
    camera.update();
}

void testApp::draw() {
    ofSetColor(255, 255, 255);

    // Camera space (640 x 480) scaled over the whole window.
    glPushMatrix();
    glScalef(ofGetWidth() / 640.f, ofGetHeight() / 480.f, 1);
    drawSilhouettes(camera);
    glPopMatrix();

    drawWarmUpNotice(camera);
    if (debug) drawCameraDebugView(camera);
}

void testApp::windowResized(int, int) {}
void testApp::keyPressed(int) {}
void testApp::keyReleased(int) {}
void testApp::mouseMoved(int, int) {}
void testApp::mouseDragged(int, int, int) {}
void testApp::mousePressed(int, int, int) {}
void testApp::mouseReleased(int, int, int) {}
