/*
 * Draws the set-up overlay in two passes around the scene: the depth picture first, then the
 * frame, outlines, handles and text bar on top. Picture and outlines are in camera pixels and pass
 * through the window scale and the placement's matrix, while frame and handles start from the
 * site's corners as fractions of the window. The helpers share the global drawing state, so
 * outline mode, line width and pushed matrices are put back before the next one draws.
 */
#include "SetupView.h"

#include "SetupControls.h"
#include "SitePlacement.h"
#include "SiteText.h"
#include "ofGraphics.h"
#include "ofWindowServices.h"
#include "ofxDepthCamera.h"

#include <string>

namespace {

constexpr int kOutsideZone = 90;  // grey the depth picture is multiplied by outside the zone

// The scene's space (camera pixels, placed by the site) over the window.
void beginCameraSpace(const SitePlacement& placement) {
    // Stays pushed on return, so each caller has to end with its own ofPopMatrix.
    ofPushMatrix();
    // Set before the placement, so it acts on points after it: camera pixels become scene pixels,
    // then window pixels. A 1280 x 960 window over a 640 wide scene scales by 2 both ways.
    ofScale(static_cast<float>(ofGetWidth()) / static_cast<float>(placement.sceneWidth()),
            static_cast<float>(ofGetHeight()) / SitePlacement::kHeight, 1);
    placement.applyToDrawing();
}

// One piece of the picture, camera pixels from (x0, y0) to (x1, y1).
void drawPiece(ofxDepthCamera& camera, float x0, float y0, float x1, float y1) {
    // A zone that touches the picture's edge leaves an empty strip there: with zone.top at 0 the
    // strip above it has no height.
    if (x1 <= x0 || y1 <= y0) return;
    camera.grayImage.drawSubsection(x0, y0, x1 - x0, y1 - y0, x0, y0, x1 - x0, y1 - y0);
}

// The zone's frame, in fractions of the picture as shown, placed by the corners alone (the
// mirror is already in what the picture shows).
void drawZoneFrame(const site::Site& site) {
    ofPushMatrix();
    // Turns window pixels into fractions from 0 to 1, the unit the corners are in, so the corner
    // matrix can follow directly.
    ofScale(static_cast<float>(ofGetWidth()), static_cast<float>(ofGetHeight()), 1);
    const std::array<float, 16> matrix = site::Homography::squareTo(site.corners).toMatrix4();
    ofMultMatrix(matrix.data());
    const site::Zone& z = site.zone;
    ofNoFill();
    ofSetColor(255, 220, 0);
    ofRect(static_cast<float>(z.left), static_cast<float>(z.top), static_cast<float>(z.right - z.left),
           static_cast<float>(z.bottom - z.top));
    // The unit square goes through the same matrix, so it outlines the whole picture from corner
    // to corner.
    ofRect(0, 0, 1, 1);
    ofFill();
    ofPopMatrix();
}

void drawUsers(ofxDepthCamera& camera, const SitePlacement& placement) {
    beginCameraSpace(placement);
    ofSetLineWidth(3);
    // Held over the whole loop because the outlines and centres are read straight from the
    // camera's own player objects.
    camera.lock();
    for (const ofxDepthCamera_Player* player : camera.players) {
        // Asks countsUser and not counting(), which is null while everyone counts. The answer
        // dates from the last updateCounting, so a user it has not seen shows red.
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

// A camera not being edited shows its handles grey.
void drawHandles(const site::Site& site, int grabbedCorner, bool edited) {
    for (int i = 0; i < 4; ++i) {
        const float x = static_cast<float>(site.corners[i].x * ofGetWidth());
        const float y = static_cast<float>(site.corners[i].y * ofGetHeight());
        ofFill();
        // Tested first, so a camera that is not edited stays grey whatever corner is passed as
        // grabbed.
        if (!edited) {
            ofSetColor(140, 140, 140);
        } else if (i == grabbedCorner) {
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

void drawValues(const site::Site& site, const std::string& which) {
    const std::string values = "SET-UP" + which + "  near " + site::formatMetres(site.near) + " m  far " +
                               site::formatMetres(site.far) + " m  mirror " + (site.mirror ? "on" : "off") + "  zone " +
                               site::formatZone(site.zone) + "  corners " + site::formatCorners(site.corners);
    std::string keys = "drag a corner  m mirror  n/N near -/+10 cm  f/F far -/+10 cm  w write  s leave";
    // `which` is empty for a single camera, where there is nothing to switch between.
    if (!which.empty()) keys += "  Tab or 1-4: the camera edited";
    ofFill();
    ofSetColor(0, 0, 0, 180);
    ofRect(0, 0, static_cast<float>(ofGetWidth()), 44);
    ofSetColor(255, 255, 255);
    ofDrawBitmapString(values, 12, 18);
    ofDrawBitmapString(keys, 12, 36);
}

}  // namespace

void drawSetupPicture(ofxDepthCamera& camera, const SitePlacement& placement) {
    // Until the grey image has been allocated there is nothing to draw.
    if (!camera.grayImage.isAllocated()) return;
    const site::Site& site = placement.site();
    const float w = SitePlacement::kWidth, h = SitePlacement::kHeight;
    // The zone in the camera's own pixels: mirrored, the picture is flipped as it is drawn.
    const double left = site.mirror ? 1 - site.zone.right : site.zone.left;
    // The edges swap as well as flip, so left stays below right: a zone from 0.1 to 0.7 becomes
    // 0.3 to 0.9 when mirrored, camera pixels 192 to 576.
    const double right = site.mirror ? 1 - site.zone.left : site.zone.right;
    const float l = static_cast<float>(left * w), r = static_cast<float>(right * w);
    const float t = static_cast<float>(site.zone.top * h), b = static_cast<float>(site.zone.bottom * h);
    beginCameraSpace(placement);
    ofSetColor(kOutsideZone, kOutsideZone, kOutsideZone);
    // The strips above and below take the full width and the side strips only the height between t
    // and b. All five pieces share the same edge values, so they meet without overlap.
    drawPiece(camera, 0, 0, w, t);
    drawPiece(camera, 0, b, w, h);
    drawPiece(camera, 0, t, l, b);
    drawPiece(camera, r, t, w, b);
    // White multiplies by one, so the zone keeps the picture's own greys.
    ofSetColor(255, 255, 255);
    drawPiece(camera, l, t, r, b);
    ofPopMatrix();
}

void drawSetupView(ofxDepthCamera& camera, const SitePlacement& placement, int grabbedCorner) {
    drawZoneFrame(placement.site());
    drawUsers(camera, placement);
    drawHandles(placement.site(), grabbedCorner, true);
    drawValues(placement.site(), "");
}

// The two lists are matched by index: they must be equally long, and `edited` must be a valid
// index even though only one camera's values are shown.
void drawSetupView(const std::vector<ofxDepthCamera*>& cameras, const std::vector<const SitePlacement*>& placements,
                   size_t edited, int grabbedCorner) {
    for (size_t i = 0; i < cameras.size(); ++i) {
        drawZoneFrame(placements[i]->site());
        drawUsers(*cameras[i], *placements[i]);
        // No corner has index -1, so no handle is highlighted on the other cameras.
        drawHandles(placements[i]->site(), i == edited ? grabbedCorner : -1, i == edited);
    }
    drawValues(placements[edited]->site(),
               " camera " + std::to_string(edited + 1) + " of " + std::to_string(cameras.size()));
}
