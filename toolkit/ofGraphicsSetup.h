#pragma once
// What the frame loop and the toolkit's own drawing code ask of the drawing layer.

// Vertex arrays on, other arrays off, no line smoothing, alpha blending, grey background,
// white drawing colour.
void ofSetupGraphicDefaults();

// Viewport over the whole window (height at least 1), cleared to the background colour.
void ofClearFrame(int width, int height);

// The display turn's start: the viewport as above and the clear, which may wait for the
// frame's first drawing. When that is an opaque picture over the whole viewport (see
// ofBeginPictureDraw) the clear is left out, since every pixel is written anyway; any other
// drawing call of the toolkit, and ofEndCircleRun(), carry it out first. It waits only when
// the viewport is the whole window (`viewportIsWholeWindow`: the window's real size, which
// runs ahead of the reported one while a resize is on its way) and the size is the last
// frame's, so no pixel outside the picture keeps an old frame's content.
void ofBeginFrame(int width, int height, bool viewportIsWholeWindow);

// Pixel units on the plane z = 0, origin top left, y down.
void ofSetupScreen(int width, int height);

// Filled circles leave their texture state on so that runs of them reach GL as one batch.
// Every other drawing call of the toolkit ends the run first; the frame loop ends it after
// each draw. It also carries out a clear that is still waiting. Code that uses GL directly
// (the window's bitmap font; tests reading the frame back) calls it first.
void ofEndCircleRun();

// A picture's draw begins here, for a quad over (x, y, w, h) in the current transform:
// the circle run ends, and a waiting clear is carried out unless the picture covers the
// viewport opaquely. True when the picture may be drawn with blending off for the same
// pixels: it is opaque, the colour's alpha is 255, and blending is off or the toolkit's.
bool ofBeginPictureDraw(float x, float y, float w, float h, bool pictureOpaque);

// Filled shapes go through the stencil buffer when the window has one (else through GLU's
// tessellator, with one warning line); false forces the tessellator, for comparing the two.
// Returns whether the stencil is used from now on.
bool ofSetStencilFill(bool wanted);

// Whether a GL context is current on the calling thread. Only the window knows (it made the
// context), so it hands the drawing layer its check when it sets up; until then there is no
// context and this is false.
void ofSetGLContextCheck(bool (*isCurrent)());
bool ofGLContextIsCurrent();
