#include "SetupView.h"

#include "SetupControls.h"
#include "SitePlacement.h"
#include "SiteText.h"
#include "ofGraphics.h"
#include "ofWindowServices.h"
#include "ofxDepthCamera.h"

#include <string>

namespace {

constexpr int kPictureAlpha = 150;  // the depth picture over the scene: the scene shows through
constexpr int kShadeAlpha = 150;    // outside the zone

// The scene's space (camera pixels, placed by the site) over the window.
void beginCameraSpace(const SitePlacement& placement) {
    ofPushMatrix();
    ofScale(static_cast<float>(ofGetWidth()) / SitePlacement::kWidth,
            static_cast<float>(ofGetHeight()) / SitePlacement::kHeight, 1);
    placement.applyToDrawing();
}

void drawDepthPicture(ofxDepthCamera& camera, const SitePlacement& placement) {
    beginCameraSpace(placement);
    ofSetColor(255, 255, 255, kPictureAlpha);
    camera.grayImage.draw(0, 0, SitePlacement::kWidth, SitePlacement::kHeight);
    ofPopMatrix();
}

// The zone is in fractions of the picture as shown, so it is drawn in the unit square placed by
// the corners alone (the mirror is already in what the picture shows).
void drawZone(const site::Site& site) {
    ofPushMatrix();
    ofScale(static_cast<float>(ofGetWidth()), static_cast<float>(ofGetHeight()), 1);
    const std::array<float, 16> matrix = site::Homography::squareTo(site.corners).toMatrix4();
    ofMultMatrix(matrix.data());
    const site::Zone& z = site.zone;
    const float l = static_cast<float>(z.left), t = static_cast<float>(z.top);
    const float r = static_cast<float>(z.right), b = static_cast<float>(z.bottom);
    ofFill();
    ofSetColor(0, 0, 0, kShadeAlpha);
    ofRect(0, 0, 1, t);
    ofRect(0, b, 1, 1 - b);
    ofRect(0, t, l, b - t);
    ofRect(r, t, 1 - r, b - t);
    ofNoFill();
    ofSetColor(255, 220, 0);
    ofRect(l, t, r - l, b - t);
    ofRect(0, 0, 1, 1);
    ofFill();
    ofPopMatrix();
}

void drawUsers(ofxDepthCamera& camera, const SitePlacement& placement) {
    beginCameraSpace(placement);
    ofSetLineWidth(3);
    camera.lock();
    for (const ofxDepthCamera_Player* player : camera.players) {
        if (placement.countsUser(player->id)) {
            ofSetColor(0, 255, 0);
        } else {
            ofSetColor(255, 40, 40);
        }
        ofNoFill();
        ofBeginShape();
        for (const ofPoint& p : player->blob.pts) ofVertex(p.x, p.y);
        ofEndShape(true);
        ofFill();
        ofRect(player->centerOfMass.x - 4, player->centerOfMass.y - 4, 8, 8);
    }
    camera.unlock();
    ofSetLineWidth(1);
    ofPopMatrix();
}

void drawHandles(const site::Site& site, int grabbedCorner) {
    for (int i = 0; i < 4; ++i) {
        const float x = static_cast<float>(site.corners[i].x * ofGetWidth());
        const float y = static_cast<float>(site.corners[i].y * ofGetHeight());
        ofFill();
        if (i == grabbedCorner) {
            ofSetColor(255, 120, 0);
        } else {
            ofSetColor(0, 200, 255);
        }
        ofCircle(x, y, 8);
        ofNoFill();
        ofCircle(x, y, static_cast<float>(site::kGrabRadius));
        ofFill();
    }
}

void drawValues(const site::Site& site) {
    const std::string values = "SET-UP  near " + site::formatMetres(site.near) + " m  far " +
                               site::formatMetres(site.far) + " m  mirror " + (site.mirror ? "on" : "off") + "  zone " +
                               site::formatZone(site.zone) + "  corners " + site::formatCorners(site.corners);
    const std::string keys = "drag a corner  m mirror  n/N near -/+10 cm  f/F far -/+10 cm  w write  s leave";
    ofFill();
    ofSetColor(0, 0, 0, 180);
    ofRect(0, 0, static_cast<float>(ofGetWidth()), 44);
    ofSetColor(255, 255, 255);
    ofDrawBitmapString(values, 12, 18);
    ofDrawBitmapString(keys, 12, 36);
}

}  // namespace

void drawSetupView(ofxDepthCamera& camera, const SitePlacement& placement, int grabbedCorner) {
    drawDepthPicture(camera, placement);
    drawZone(placement.site());
    drawUsers(camera, placement);
    drawHandles(placement.site(), grabbedCorner);
    drawValues(placement.site());
}
