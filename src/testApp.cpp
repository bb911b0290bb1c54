#include "testApp.h"

#include "SimpleParticle.h"

void testApp::setup() {
    ofSetFrameRate(60);
    ofBackground(50, 50, 50);
    ofEnableAlphaBlending();
    ofSetFullscreen(true);
    ofHideCursor();
    debug = false;

    // Flakes may drift far left, right and above the picture, but leave it for good below.
    flakeSystem.setBounds(ofRectangle(-500, -500, 1640, 980));
    flakeSystem.setBoundMode(PARTICLE_BOUNDS_KILL);
    flakeSystem.useCollisions = true;
    flakeGravity = std::make_unique<BaseParticleForce>();
    flakeGravity->setup(ofPoint(0, 0.02f, 0), ofRectangle(-100, -1000, 840, 1680));
    flakeSystem.addForce(flakeGravity.get());

    dustSystem.setBounds(ofRectangle(0, 0, 640, 480));
    dustSystem.setBoundMode(PARTICLE_BOUNDS_WRAP);
    dustDrift = std::make_unique<BaseParticleForce>();
    dustDrift->setup(ofPoint(0, 0.01f, 0), ofRectangle(-100, -100, 840, 680));
    dustSystem.addForce(dustDrift.get());
    // Motes start anywhere in the window's pixel range; those beyond the camera space wrap
    // into it during their first steps.
    for (int i = 0; i < 500; ++i) dustSystem.addParticle(new SimpleParticle());
}

void testApp::update() {
    ofSetWindowTitle(ofToString(ofGetFrameRate(), 7));
    flakeSystem.update();
    dustSystem.update();
}

void testApp::draw() {
    // Camera space fills the window, stretched when the window is not 4:3.
    float sx = static_cast<float>(ofGetWidth()) / 640;
    float sy = static_cast<float>(ofGetHeight()) / 480;
    glPushMatrix();
    glScalef(sx, sy, 1);
    dustSystem.draw();
    flakeSystem.draw();
    glPopMatrix();
}

void testApp::windowResized(int, int) {}
void testApp::keyPressed(int) {}
void testApp::keyReleased(int) {}
void testApp::mouseMoved(int, int) {}
void testApp::mouseDragged(int, int, int) {}
void testApp::mousePressed(int, int, int) {}
void testApp::mouseReleased(int, int, int) {}
