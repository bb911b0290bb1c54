#include "CameraView.h"

#include <cmath>

#include "ofGraphics.h"
#include "ofUtils.h"
#include "ofWindowServices.h"
#include "ofxDepthCamera.h"

int warmUpAlpha(int elapsedMillis) {
    return static_cast<int>(55 + 200 * (0.5 + 0.5 * std::sin(elapsedMillis / 500.0)));
}

void drawSilhouettes(ofxDepthCamera& camera, const unsigned char* counting) {
    // The worker adds and removes players from inside its wait; hold it off while drawing.
    camera.lock();
    for (ofxDepthCamera_Player* player : camera.players) {
        if (counting && (player->id > 255 || !counting[player->id])) continue;
        player->draw(160 * (static_cast<int>(player->id) - 1), 240, 160, 120);
    }
    camera.unlock();
}

void drawWarmUpNotice(const ofxDepthCamera& camera) {
    drawWarmUpNotice(camera, ofGetWidth() * 0.5f, ofGetHeight() * 0.5f);
}

void drawWarmUpNotice(const ofxDepthCamera& camera, float x, float y) {
    if (camera.frameReady) return;
    ofSetColor(255, 255, 255, warmUpAlpha(ofGetElapsedTimeMillis()));
    ofDrawBitmapString("warming - up, please wait...", x, y);
}

void drawCameraDebugView(ofxDepthCamera& camera, bool mirror, float left) {
    // The colour picture becomes a texture only here, where it is shown (ofImage::updatePixels).
    ofSetColor(255, 255, 255);
    if (!mirror) {
        camera.grayImage.draw(left, 0, 320, 240);
        camera.colorImage.draw(left + 320, 0, 320, 240);
        return;
    }
    // Each picture flipped about its own middle.
    ofPushMatrix();
    ofTranslate(left + 320, 0);
    ofScale(-1, 1);
    camera.grayImage.draw(0, 0, 320, 240);
    camera.colorImage.draw(-320, 0, 320, 240);
    ofPopMatrix();
}
