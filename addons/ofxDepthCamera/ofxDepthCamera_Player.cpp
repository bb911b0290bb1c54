/*
 * Keeps one user's mask picture and the outline and centre that go with it. setup() has to come
 * first, since it allocates the picture both other paths write into. After that a frame arrives
 * either through update(), which computes everything here, or through takeResult(), which copies
 * finished results; both fill the mask first and end in showResult().
 */
#include "ofxDepthCamera_Player.h"

#include <cstring>

#include "DepthConversion.h"
#include "ofxCvGrayscaleImage.h"

ofxDepthCamera_Player::ofxDepthCamera_Player() = default;

ofxDepthCamera_Player::~ofxDepthCamera_Player() = default;

void ofxDepthCamera_Player::setup(xn::DepthGenerator* depth, xn::UserGenerator* user, uint32_t userId, int w, int h,
                                  unsigned char* users) {
    depthGenerator = depth;
    userGenerator = user;
    id = userId;
    width = w;
    height = h;
    userPixels = users;
    // A repeated setup() frees the previous picture, so mask and grayImage are both reset below
    // rather than left pointing into it.
    maskImage_ = std::make_unique<ofxCvGrayscaleImage>();
    maskImage_->allocate(w, h);  // all 0
    mask = maskImage_->getPixels();
    grayImage = nullptr;
    found = false;
}

void ofxDepthCamera_Player::update() {
    ofxdepthcamera::userMask(userPixels, id, mask, static_cast<size_t>(width) * height);
    // userMask() wrote straight into the picture's pixels through mask, so the picture has to be
    // told.
    maskImage_->flagImageChanged();
    // OpenNI does not check for a node that is gone, so neither is asked without one.
    const XnNodeHandle users = userGenerator && userGenerator->IsValid() ? userGenerator->GetHandle() : nullptr;
    const XnNodeHandle depth = depthGenerator && depthGenerator->IsValid() ? depthGenerator->GetHandle() : nullptr;
    showResult(ofxdepthcamera::findUser(id, *maskImage_, contourFinder, users, depth));
}

void ofxDepthCamera_Player::takeResult(const ofxdepthcamera::UserResult& result, const unsigned char* userMask) {
    if (userMask) {
        maskImage_->setFromPixels(userMask, width, height);
    } else {
        // One byte per pixel: 640 x 480 clears 307200 bytes.
        std::memset(mask, 0, static_cast<size_t>(width) * height);
        maskImage_->flagImageChanged();
    }
    showResult(result);
}

void ofxDepthCamera_Player::showResult(const ofxdepthcamera::UserResult& result) {
    grayImage = maskImage_.get();
    blob = result.blob;
    found = result.found;
    centerOfMass = result.centerOfMass;
    centerDepth = result.centerDepth;
}
