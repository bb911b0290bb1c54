#pragma once
// Internal to the toolkit's drawing: the one way textures are uploaded and drawn, shared by
// the disc texture and pictures. Not included by any public header.

// How the bytes of a texture are read: one byte of coverage, one of grey, RGB or RGBA.
enum class ofTexelLayout { Alpha, Grey, Rgb, Rgba };

// Ends a run of discs' texture state (see ofEndCircleRun) without carrying out a waiting
// clear; defined with the discs. Whatever binds a texture other than the disc's calls it
// first, so the run's state is known without asking GL.
void ofEndCircleRunState();

// Uploads rows top first, tightly packed, linear filtering, edges clamped; leaves no texture
// bound, so it ends a run of discs. Returns the texture's name. Call only with a GL context
// current.
unsigned int ofUploadTexture(int width, int height, ofTexelLayout layout, const unsigned char* texels);
void ofDeleteTexture(unsigned int texture);

// One quad from (x0, y0) to (x1, y1) with the whole texture on it, first texel row at y0,
// in the current transform and texture state; or the part (s0, t0)-(s1, t1) of it, in
// fractions of the texture.
void ofDrawTexturedQuad(float x0, float y0, float x1, float y1, float s0 = 0, float t0 = 0, float s1 = 1, float t1 = 1);

// A picture's texture drawn over the quad: texturing on, drawn, and off again. When
// `blendingChangesNothing` (the caller knows every fragment replaces what is there) and
// blending is on, it is off for the quad, which saves reading the frame back under it.
void ofDrawTexture(unsigned int texture, float x0, float y0, float x1, float y1, bool blendingChangesNothing,
                   float s0 = 0, float t0 = 0, float s1 = 1, float t1 = 1);

// The largest texture side the current context takes, in pixels.
int ofQueryMaxTextureSize();
