/*
 * Turns the site's settings into a pair of matrices, camera to scene and back, and keeps a table
 * of which users count. Drawing uses the forward matrix, and flake collisions use the inverse and
 * the table through labelView.
 */
#include "SitePlacement.h"

#include "ofGraphics.h"
#include "ofxDepthCamera.h"

void SitePlacement::set(const site::Site& site, int sceneWidth) {
    site_ = site;
    sceneWidth_ = sceneWidth;
    asIs_ = sceneWidth == kWidth && site::placesAsIs(site);
    // The placement applies first, then its window fractions are scaled to scene pixels: 0.5
    // across a 1280 wide scene is 640.
    cameraToScene_ = site::Homography::scale(sceneWidth, kHeight).after(site::pictureToWindow(site, kWidth, kHeight));
    sceneToCamera_ = cameraToScene_.inverse();
}

void SitePlacement::updateCounting(ofxDepthCamera& camera) {
    // Users who have left must not keep counting.
    counting_.fill(0);
    everyoneCounts_ = true;
    camera.lock();
    for (const ofxDepthCamera_Player* player : camera.players) {
        if (player->id >= counting_.size()) continue;  // no such label in an 8-bit map
        const bool counts =
            site::counts(site_, player->centerOfMass.x / kWidth, player->centerOfMass.y / kHeight, player->centerDepth);
        counting_[player->id] = counts ? 1 : 0;
        everyoneCounts_ = everyoneCounts_ && counts;
    }
    camera.unlock();
}

snowfall::LabelView SitePlacement::labelView(const unsigned char* labels) const {
    snowfall::LabelView view;
    view.labels = labels;
    view.width = kWidth;
    view.height = kHeight;
    // Points into this object, as counting() does, so the view must not outlive the placement.
    view.sceneToCamera = asIs_ ? nullptr : &sceneToCamera_;
    view.counting = counting();
    return view;
}

void SitePlacement::applyToDrawing() const {
    if (asIs_) return;
    const std::array<float, 16> matrix = cameraToScene_.toMatrix4();
    ofMultMatrix(matrix.data());
}
