#pragma once
// The set-up view: the camera's depth picture where the site places it, dimmed outside the
// interaction zone, under the scene's layers; over them the zone's frame, each user's outline in
// green when they count and red when they do not, a handle at each corner of the picture, and a
// line with the values and the keys. Its input is SetupControls' (src/site).

#include <cstddef>
#include <vector>

class ofxDepthCamera;
class SitePlacement;

// Below the scene's dust, flakes and silhouettes: the depth picture where the site places it,
// dimmed outside the zone. Drawn opaque, piece by piece, so no pixel is blended or drawn twice:
// the view keeps the scene's frame rate on a software renderer.
void drawSetupPicture(ofxDepthCamera& camera, const SitePlacement& placement);
// Over the scene: the zone's frame, the users' outlines, the handles and the values.
// `grabbedCorner` is the corner the mouse holds, -1 for none; it is drawn highlighted.
void drawSetupView(ofxDepthCamera& camera, const SitePlacement& placement, int grabbedCorner);
// Several cameras: each one's zone frame, users and handles (grey but for camera `edited`'s,
// 0 = the leftmost, whose values the top line shows).
void drawSetupView(const std::vector<ofxDepthCamera*>& cameras, const std::vector<const SitePlacement*>& placements,
                   std::size_t edited, int grabbedCorner);
