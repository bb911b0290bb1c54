#pragma once
// What the frame loop asks of the drawing layer each frame. Used by the window only.

// Vertex arrays on, other arrays off, no line smoothing, alpha blending, grey background,
// white drawing colour.
void ofSetupGraphicDefaults();

// Viewport over the whole window (height at least 1), cleared to the background colour.
void ofClearFrame(int width, int height);

// Pixel units on the plane z = 0, origin top left, y down.
void ofSetupScreen(int width, int height);
