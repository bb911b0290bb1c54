#pragma once
// What the frame loop and the toolkit's own drawing code ask of the drawing layer.

// Vertex arrays on, other arrays off, no line smoothing, alpha blending, grey background,
// white drawing colour.
void ofSetupGraphicDefaults();

// Viewport over the whole window (height at least 1), cleared to the background colour.
void ofClearFrame(int width, int height);

// Pixel units on the plane z = 0, origin top left, y down.
void ofSetupScreen(int width, int height);

// Filled circles leave their texture state on so that runs of them reach GL as one batch.
// Every other drawing call of the toolkit ends the run first (toolkit code that draws with
// raw GL calls this before drawing); the frame loop ends it after each draw.
void ofEndCircleRun();
