#pragma once
// Immediate-mode drawing in the screen set-up of the frame loop: pixels, origin top left,
// y down. Colours are 0..255 and clamped.

#include <string>

void ofBackground(int r, int g, int b);  // the colour each frame is cleared to
void ofEnableAlphaBlending();            // source alpha, one minus source alpha
void ofDisableAlphaBlending();

void ofSetColor(int r, int g, int b);
void ofSetColor(int r, int g, int b, int a);

void ofFill();
void ofNoFill();
bool ofGetFill();

void ofCircle(float x, float y, float radius);
void ofRect(float x, float y, float width, float height);

// A closed polygon. Whether it is filled or outlined is read at ofEndShape, so a shape
// begun while filling and ended after ofNoFill() is drawn as an outline. Filled concave
// shapes are tessellated.
void ofBeginShape();
void ofVertex(float x, float y);
void ofEndShape(bool close = true);

// GLUT's 8x13 bitmap font, so it is drawn by the window part of the toolkit.
void ofDrawBitmapString(const std::string& text, float x, float y);

// The current transform, as a stack. Each call is one fixed-function matrix call on the
// model-view matrix; none of them ends a run of discs.
void ofPushMatrix();
void ofPopMatrix();
void ofTranslate(float x, float y, float z = 0);
// Degrees about the axis, right-handed as in GL: with the screen's y down, a positive angle
// about z turns clockwise on screen.
void ofRotate(float degrees, float axisX = 0, float axisY = 0, float axisZ = 1);
void ofScale(float x, float y, float z = 1);
// Multiplies the current transform by `matrix`, 16 values column by column as GL takes them;
// with a last row other than 0 0 0 1 it is projective (a picture placed in perspective).
void ofMultMatrix(const float* matrix);

void ofSetLineWidth(float width);  // pixels, for outlines

// The union of filled shapes, for drawing several overlapping shapes as one. Filled shapes
// (ofBeginShape ... ofEndShape, each under its own odd winding rule) drawn after
// ofBeginShapeUnion() draw nothing and mark their pixels; ofEndShapeUnion() ends the marking
// and keeps what is drawn next to the marked pixels (`inside`) or to the others, so a
// rectangle over them colours every pixel of the union exactly once. ofClearShapeUnion()
// clears the marks and lets drawing land everywhere again. Between the end and the clear only
// rectangles, outlines and pictures may be drawn, no filled shapes. Without a stencil buffer
// (or with ofSetStencilFill(false)) ofBeginShapeUnion() returns false and changes nothing:
// shapes are drawn as ever, and the other two do nothing.
bool ofBeginShapeUnion();
void ofEndShapeUnion(bool inside);
void ofClearShapeUnion();
