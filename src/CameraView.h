#pragma once
// How the scene shows the camera: the silhouettes (inside the camera-space block), the
// pulsing warm-up notice until the first frame, and the debug pictures.

class ofxDepthCamera;

// Opacity of the warm-up notice at `elapsedMillis`: 55 to 255, period 1000 * pi ms.
int warmUpAlpha(int elapsedMillis);

// Every player, in list order, with the camera's lock held for the walk; with `counting` (256
// entries, by user id), only those with a nonzero entry.
void drawSilhouettes(ofxDepthCamera& camera, const unsigned char* counting = nullptr);
// The notice at the window's centre while no camera frame has arrived; with several cameras,
// at (`x`, `y`) in window pixels, the centre of that camera's picture.
void drawWarmUpNotice(const ofxDepthCamera& camera);
void drawWarmUpNotice(const ofxDepthCamera& camera, float x, float y);
// The grey depth picture and the colour picture side by side, 320 x 240 each, from `left`
// window pixels at the top (several cameras' views stand in a row); each flipped left to right
// when `mirror` is set.
void drawCameraDebugView(ofxDepthCamera& camera, bool mirror = false, float left = 0);
