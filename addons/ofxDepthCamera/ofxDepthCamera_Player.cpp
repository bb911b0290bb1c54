#include "ofxDepthCamera_Player.h"

#include <cstring>

#include "DepthConversion.h"
#include "ofxCvGrayscaleImage.h"

ofxDepthCamera_Player::ofxDepthCamera_Player() = default;

ofxDepthCamera_Player::~ofxDepthCamera_Player() {
    delete grayImage;
    delete[] mask;
}

void ofxDepthCamera_Player::setup(xn::DepthGenerator* depth, xn::UserGenerator* user, uint32_t userId,
                                  int w, int h, unsigned char* users) {
    depthGenerator = depth;
    userGenerator = user;
    id = userId;
    width = w;
    height = h;
    userPixels = users;
    delete[] mask;
    const size_t size = static_cast<size_t>(w) * h;
    mask = new unsigned char[size];
    std::memset(mask, 0, size);
    delete grayImage;
    grayImage = nullptr;
    found = false;
}

void ofxDepthCamera_Player::update() {
    depthconv::userMask(userPixels, id, mask, static_cast<size_t>(width) * height);
    if (!grayImage) {
        grayImage = new ofxCvGrayscaleImage();
        grayImage->allocate(width, height);
    }
    grayImage->setFromPixels(mask, width, height);
    contourFinder.findContours(*grayImage, 0, width * height, 1, false, true);
    if (contourFinder.nBlobs > 0) {
        blob = contourFinder.blobs[0];
        found = true;
    } else {
        blob = ofxCvBlob();
        found = false;
    }
    updateCenterOfMass();
}

void ofxDepthCamera_Player::updateCenterOfMass() {
    // A user the tracker has no centre for (or one at depth 0, which has no projection)
    // is placed at the origin; only the debug drawing looks at it. OpenNI does not check
    // for a node that is gone, so neither call is made without one.
    XnPoint3D point = {0, 0, 0};
    if (!userGenerator || !userGenerator->IsValid() || !depthGenerator || !depthGenerator->IsValid() ||
        xnGetUserCoM(userGenerator->GetHandle(), id, &point) != XN_STATUS_OK || point.Z == 0) {
        centerOfMass.set(0, 0, 0);
        return;
    }
    xnConvertRealWorldToProjective(depthGenerator->GetHandle(), 1, &point, &point);
    centerOfMass.set(point.X, point.Y, 0);
}
