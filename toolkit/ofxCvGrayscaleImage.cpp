/*
 * Keeps grey pixels in memory and copies them to a texture only when drawing asks for it. Writers
 * set textureStale; both full and partial drawing go through refreshTexture, which uploads once
 * and clears the flag.
 */
#include "ofxCvGrayscaleImage.h"

#include <cstring>

#include "ofImage.h"

// Constructor and destructor are defined here because unique_ptr needs the complete ofImage to
// delete it, and the header only declares that class.
ofxCvGrayscaleImage::ofxCvGrayscaleImage() = default;
ofxCvGrayscaleImage::~ofxCvGrayscaleImage() = default;

void ofxCvGrayscaleImage::allocate(int w, int h) {
    // One negative side empties the whole picture, so isAllocated() turns false.
    if (w < 0 || h < 0) w = h = 0;
    width = w;
    height = h;
    pixels.assign(static_cast<size_t>(w) * h, 0);
    textureStale = true;
}

void ofxCvGrayscaleImage::setFromPixels(const unsigned char* source, int w, int h) {
    if (w != width || h != height) allocate(w, h);
    // With a null source the buffer keeps its content: zeros after a resize, otherwise the
    // previous picture.
    if (source && !pixels.empty()) std::memcpy(pixels.data(), source, pixels.size());
    textureStale = true;
}

unsigned char* ofxCvGrayscaleImage::getPixels() { return pixels.data(); }
const unsigned char* ofxCvGrayscaleImage::getPixels() const { return pixels.data(); }

void ofxCvGrayscaleImage::draw(float x, float y, float w, float h) {
    if (!isAllocated()) return;
    refreshTexture();
    texture->draw(x, y, w, h);
}

void ofxCvGrayscaleImage::drawSubsection(float x, float y, float w, float h, float sx, float sy, float sw, float sh) {
    if (!isAllocated()) return;
    refreshTexture();
    texture->drawSubsection(x, y, w, h, sx, sy, sw, sh);
}

void ofxCvGrayscaleImage::refreshTexture() {
    // Uploading here rather than in setFromPixels keeps pictures that are only searched
    // (every player's mask, every frame) off the GL path.
    if (!texture) texture = std::make_unique<ofImage>();
    if (textureStale) {
        texture->setFromPixels(pixels.data(), width, height, OF_IMAGE_GRAYSCALE);
        textureStale = false;
    }
}

void ofxCvGrayscaleImage::draw(float x, float y) { draw(x, y, static_cast<float>(width), static_cast<float>(height)); }
