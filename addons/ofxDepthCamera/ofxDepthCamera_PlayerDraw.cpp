// The base player's debug drawing: the mask as a thumbnail with its outline, bounding box
// and the user's id at the centre of mass.
#include "ofGraphics.h"
#include "ofUtils.h"
#include "ofxCvGrayscaleImage.h"
#include "ofxDepthCamera_Player.h"

void ofxDepthCamera_Player::draw(int x, int y, int w, int h) {
    if (!grayImage) return;
    ofSetColor(255, 255, 255);
    ofPushMatrix();
    ofTranslate(static_cast<float>(x), static_cast<float>(y), 0);
    ofScale(static_cast<float>(w) / width, static_cast<float>(h) / height, 1);
    grayImage->draw(0, 0);
    if (found) {
        ofNoFill();
        ofSetColor(0, 255, 255);
        ofBeginShape();
        for (int i = 0; i < blob.nPts; ++i) ofVertex(blob.pts[i].x, blob.pts[i].y);
        ofEndShape(true);
        ofSetColor(255, 0, 153);
        ofRect(blob.boundingRect.x, blob.boundingRect.y, blob.boundingRect.width, blob.boundingRect.height);
        ofSetColor(255, 255, 255);
        ofRect(centerOfMass.x - 2, centerOfMass.y - 10, 10, 12);
        ofSetColor(0, 0, 0);
        ofDrawBitmapString(ofToString(id), centerOfMass.x, centerOfMass.y);
    }
    ofPopMatrix();
}
