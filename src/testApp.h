#pragma once

#include "ParticleSystem.h"
#include "ofMain.h"

#include <memory>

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

    // Created in setup and borrowed by the systems below, so declared before them: the systems
    // go first when the controller is destroyed.
    std::unique_ptr<BaseParticleForce> flakeGravity;
    std::unique_ptr<BaseParticleForce> dustDrift;

    // Both layers live in the 640x480 camera space.
    ParticleSystem flakeSystem;   // snow flakes: gravity, collisions, killed when out of bounds
    ParticleSystem dustSystem;    // 500 faint motes that drift and wrap around

    bool debug = false;   // prints each media file loaded and shows the camera pictures
};
