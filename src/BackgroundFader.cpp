#include "BackgroundFader.h"

#include "ofGraphics.h"
#include "ofLog.h"
#include "ofUtils.h"
#include "ofWindowServices.h"

#include <algorithm>
#include <cstdlib>

BackgroundFader::BackgroundFader(std::vector<ofImage>* images, int32_t period)
    : images(images) {
    // Entries that hold no picture would show as plain grey: they do not count.
    auto pictures = std::count_if(images->begin(), images->end(), [](const ofImage& image) {
        return image.isAllocated();
    });
    if (pictures < 2) {
        // Usually the program was started from the wrong folder: say so, and let whoever
        // started it see a failure rather than a quiet status 0.
        ofLog(OF_LOG_ERROR, "snowscene needs at least two background pictures in %s/ (found %zu)",
              ofToDataPath("bgs").c_str(), static_cast<size_t>(pictures));
        std::exit(1);
    }
    currentImage = &(*images)[0];
    nextImage = &(*images)[1];
    nextIndex = 1;
    lastSwitch = 0;
    this->period = period;
    fadeAlpha = 255;
    fadeStep = 2.0f;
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
    if (fadeAlpha > 255) fadeAlpha = 255;
}

void BackgroundFader::draw() {
    // Between fades the next picture covers the current one wholly, unless it has transparent
    // parts or is empty. Leaving out the hidden picture then saves a whole-window fill a
    // frame, which the software renderers of installation PCs feel.
    bool currentHidden = fadeAlpha >= 255 && nextImage->isAllocated() && nextImage->type != OF_IMAGE_COLOR_ALPHA;
    ofSetColor(255, 255, 255);
    if (!currentHidden) currentImage->draw(0, 0, ofGetWidth(), ofGetHeight());
    if (fadeAlpha > 0) {
        ofSetColor(255, 255, 255, static_cast<int>(fadeAlpha));
        nextImage->draw(0, 0, ofGetWidth(), ofGetHeight());
    }
}
