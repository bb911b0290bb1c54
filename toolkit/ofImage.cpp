#include "ofImage.h"

// Placeholder until the FreeImage loader lands.
ofImage::ofImage() = default;
ofImage::~ofImage() = default;
ofImage::ofImage(const ofImage& other) = default;
ofImage& ofImage::operator=(const ofImage& other) = default;
bool ofImage::loadImage(const std::string&) { return false; }
void ofImage::allocate(int, int, int) {}
void ofImage::setFromPixels(const unsigned char*, int, int, int, bool) {}
void ofImage::clear() {}
unsigned char* ofImage::getPixels() { return pixels.data(); }
const unsigned char* ofImage::getPixels() const { return pixels.data(); }
void ofImage::draw(float, float, float, float) {}
void ofImage::draw(float, float) {}
void ofImage::uploadTexture() {}
void ofImage::releaseTexture() {}
