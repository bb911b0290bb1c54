#pragma once
// Tuning of the user tracker. Depths are millimetres, times are frames (30 per second),
// areas square metres, angles radians.

#include <cstdint>

namespace tracker {

struct TrackerSettings {
    // Foreground: a pixel is in front of the background when it is nearer by more than
    // foregroundBaseMm + foregroundPerSquareMetre * depth^2 (sensor noise and depth steps
    // grow with the square of the distance).
    float foregroundBaseMm = 30.0f;
    float foregroundPerSquareMetre = 9.0f;  // mm per m^2: 9 mm more at 1 m, 81 mm at 3 m (about six noise deviations)
    // Each pixel's own spread (mean distance of its readings from the background, learnt over a
    // few seconds) widens its threshold by this many times: a floor at a grazing angle or a far
    // wall whose readings hop between disparity levels needs more than a calm surface.
    float spreadWeight = 3.0f;
    // Pixels nearer than the background by this share of the threshold, but not by all of it,
    // are weak foreground: taken only where they continue a user's surface.
    float weakForegroundShare = 0.4f;

    // Two neighbouring cells belong to one body when their depths differ by less than this
    // share of the nearer depth (with a floor), so a person passing in front of another is
    // separated from them.
    float continuityBaseMm = 100.0f;
    float continuityShare = 0.06f;

    // Blobs smaller than this real area (front view) are dropped: noise, a hand or a ball.
    float minUserAreaSquareMetres = 0.06f;
    // The most a body covers, arms spread (front view): someone there from the start takes
    // back no more of the background than this.
    float maxBodyAreaSquareMetres = 1.2f;

    int cellSize = 4;             // pixels per side of the grid the segmentation runs on
    int warmUpFrames = 10;        // frames that only teach the background, no users yet
    int revealFrames = 6;         // something farther than the background, steady this long, is the new background
    int unreadForgetFrames = 90;  // a background pixel that reads nothing this long is unknown again (at most 255)
    int absorbFreeFrames = 90;    // steady foreground that is no user joins the background after this
    // A user whose smoothed centre (real mm) stays within stillMotionMm of where it last moved
    // for releaseStillFrames frames is something rigid (a chair brought in, a door left open,
    // room uncovered): it joins the background whole. People always sway by more.
    float stillMotionMm = 6.0f;
    int releaseStillFrames = 75;
    int releaseAdoptFrames = 60;          // readings at a released thing's depth join the background this long after
    int lostAfterFrames = 30;             // a user unseen this long is lost (one second)
    float backgroundRate = 1.0f / 32.0f;  // how fast the background follows small drifts (per frame)

    // A blob that appears beside a user or where a hidden user was last seen, within this real
    // distance, is that user again (an arm reappearing, someone coming out from behind another).
    float rejoinDistanceMm = 600.0f;
    // A blob without id counts as touching a visible user when their outlines are this close
    // (an arm in front can cut a head or hand off its body).
    float touchingGapMm = 200.0f;
    // A user found by motion wider than touchingWidthMm and larger than touchingAreaSquareMetres
    // (more than one body: an adult's front is about 0.6 m^2) is looked at by the person finder
    // every touchingLookEvery frames for its first touchingLookFrames frames: people who walked
    // in touching are shared out by their heads.
    float touchingWidthMm = 800.0f;
    float touchingAreaSquareMetres = 0.8f;
    int touchingLookEvery = 8;
    int touchingLookFrames = 300;

    // Field of view of the depth picture; used for real areas and real-world positions.
    double horizontalFov = 1.0144686707507438;  // 58 degrees
    double verticalFov = 0.78980943449644714;   // 45 degrees
};

}  // namespace tracker
