#include "SilhouettePlayer.h"

#include "ofGraphics.h"
#include "ofxDepthCamera.h"

// Every new user of the scene's camera gets a silhouette.
ofxDepthCamera_Player* ofxDepthCamera::createPlayer() { return new SilhouettePlayer(); }

void SilhouettePlayer::draw(int, int, int, int) {
    // Fill, then outline through the same points. An empty outline draws nothing.
    ofFill();
    ofSetColor(255, 255, 255, 120);
    ofBeginShape();
    for (const ofPoint& p : blob.pts) ofVertex(p.x, p.y);
    ofEndShape(true);

    ofSetColor(255, 255, 255);
    ofBeginShape();
    ofNoFill();  // read when the shape ends, so this one is outlined
    ofSetLineWidth(3);
    for (const ofPoint& p : blob.pts) ofVertex(p.x, p.y);
    ofEndShape(true);
    ofSetLineWidth(1);
}
