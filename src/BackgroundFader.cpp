#include "BackgroundFader.h"

#include "ofGraphics.h"
#include "ofLog.h"
#include "ofUtils.h"
#include "ofWindowServices.h"

#include <algorithm>
#include <cstdlib>

namespace {
constexpr float kOpaque = 255;      // opacity, 0..255
constexpr float kFadeStep = 2.0f;   // opacity added per update: a fade lasts 128 updates
constexpr int kFewestPictures = 2;  // one to show and one to fade to
constexpr int kNoBackgroundsStatus = 1;
}  // namespace

BackgroundFader::BackgroundFader(std::vector<ofImage>* images, int32_t period) : images(images) {
    // Entries that hold no picture would show as plain grey: they do not count.
    auto pictures =
        std::count_if(images->begin(), images->end(), [](const ofImage& image) { return image.isAllocated(); });
    if (pictures < kFewestPictures) {
        // Usually the program was started from the wrong folder: say so, and let whoever
        // started it see a failure rather than a quiet status 0.
        ofLog(OF_LOG_ERROR, "snowscene needs at least two background pictures in %s/ (found %zu)",
              ofToDataPath("bgs").c_str(), static_cast<size_t>(pictures));
        std::exit(kNoBackgroundsStatus);
    }
    currentImage = &(*images)[0];
    nextImage = &(*images)[1];
    nextIndex = 1;
    lastSwitch = 0;
    this->period = period;
    // Faded in already: the second picture is the first one seen, as it has always been.
    fadeAlpha = kOpaque;
    fadeStep = kFadeStep;
}

void BackgroundFader::update() {
    if (ofGetElapsedTimeMillis() - lastSwitch > period) {
        lastSwitch = ofGetElapsedTimeMillis();
        currentImage = nextImage;
        nextIndex = nextIndex + 1 < images->size() ? nextIndex + 1 : 0;
        nextImage = &(*images)[nextIndex];
        fadeAlpha = 0;
    }
    fadeAlpha += fadeStep;
    if (fadeAlpha > kOpaque) fadeAlpha = kOpaque;
}

void BackgroundFader::draw() {
    int width = ofGetWidth(), height = ofGetHeight();
    if (width != fittedWidth || height != fittedHeight) fitToWindow(width, height);
    // Between fades the next picture covers the current one wholly, unless it has transparent
    // parts or is empty. Leaving out the hidden picture then saves a whole-window fill a
    // frame, which the software renderers of installation PCs feel.
    bool currentHidden = fadeAlpha >= kOpaque && nextImage->isOpaque();
    ofSetColor(255, 255, 255);
    if (!currentHidden) shown(currentImage).draw(0, 0, width, height);
    if (fadeAlpha > 0) {
        ofSetColor(255, 255, 255, static_cast<int>(fadeAlpha));
        shown(nextImage).draw(0, 0, width, height);
    }
}

// Stretching a picture of another size costs the renderer more in every frame than drawing
// one of the window's size: each picture is scaled once, when it is first drawn at this
// size, the way the GL would sample it, so the pixels stay the same to within rounding. The
// originals stay, for a later size; their textures go until then.
ofImage& BackgroundFader::shown(ofImage* image) {
    ofImage& copy = fitted[static_cast<size_t>(image - images->data())];
    if (copy.isAllocated()) return copy;
    if (!image->isAllocated() || (image->width == fittedWidth && image->height == fittedHeight)) return *image;
    copy = image->scaledAsDrawn(fittedWidth, fittedHeight);
    image->releaseTexture();
    return copy;
}

void BackgroundFader::fitToWindow(int width, int height) {
    fitted.clear();
    fitted.resize(images->size());
    fittedWidth = width;
    fittedHeight = height;
}
