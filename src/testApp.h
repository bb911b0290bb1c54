#pragma once

#include "ofMain.h"
#include "ofxDepthCamera.h"

// The scene controller: owns the scene and drives it from the frame loop. Input and resizes
// are ignored; Escape is handled by the frame loop itself.
class testApp : public ofBaseApp {
public:
    void setup() override;
    void update() override;
    void draw() override;

    void windowResized(int w, int h) override;
    void keyPressed(int key) override;
    void keyReleased(int key) override;
    void mouseMoved(int x, int y) override;
    void mouseDragged(int x, int y, int button) override;
    void mousePressed(int x, int y, int button) override;
    using ofBaseApp::mouseReleased;
    void mouseReleased(int x, int y, int button) override;

    ofxDepthCamera camera;   // first member: destroyed last, which stops its capture thread
    bool debug = false;   // prints each media file loaded and shows the camera pictures
};
