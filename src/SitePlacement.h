#pragma once
// The site's settings as the scene applies them each frame: which of the camera's users count,
// and where the camera picture lands in the scene's space (640 x 480 stretched over the window
// for one camera; for several, as wide as SceneLayout.h says).

#include "Site.h"
#include "Snowfall.h"

#include <array>

class ofxDepthCamera;

class SitePlacement {
public:
    static constexpr int kWidth = 640, kHeight = 480;  // the camera's pixels, and one camera's scene space

    explicit SitePlacement(const site::Site& site = {}) { set(site); }

    // `sceneWidth`: the scene space's width in its pixels (480 high).
    void set(const site::Site& site, int sceneWidth = kWidth);
    const site::Site& site() const { return site_; }
    int sceneWidth() const { return sceneWidth_; }

    // From the camera's players after its update: who counts now.
    void updateCounting(ofxDepthCamera& camera);
    // By user id, nonzero for a user who counts; null while everyone does.
    const unsigned char* counting() const { return everyoneCounts_ ? nullptr : counting_.data(); }
    bool countsUser(unsigned id) const { return id < counting_.size() && counting_[id] != 0; }

    // The camera's label map as flakes in the scene's space meet it.
    snowfall::LabelView labelView(const unsigned char* labels) const;
    // Multiplies the current transform so that camera pixels drawn next land where the site
    // places them in the scene's space; nothing when the picture is placed as it comes.
    void applyToDrawing() const;
    const site::Homography& cameraToScene() const { return cameraToScene_; }

private:
    site::Site site_;
    int sceneWidth_ = kWidth;
    bool asIs_ = true;
    site::Homography cameraToScene_, sceneToCamera_;
    std::array<unsigned char, 256> counting_{};
    bool everyoneCounts_ = true;
};
