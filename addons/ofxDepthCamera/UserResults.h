#pragma once
// One user's results of a frame: the largest outer outline of the user's mask and the centre of
// mass. The capture thread and a player updating itself both make them with findUser().

#include <cstdint>

#include <XnOpenNI.h>

#include "ofTypes.h"
#include "ofxCvBlob.h"

class ofxCvContourFinder;
class ofxCvGrayscaleImage;

namespace ofxdepthcamera {

struct UserResult {
    uint32_t id = 0;
    ofxCvBlob blob;         // the largest outer outline, or empty
    bool found = false;     // blob is an outline
    ofPoint centerOfMass;   // in depth-image pixels, z 0; the origin when the tracker has none
    float centerDepth = 0;  // millimetres from the camera to the centre of mass; 0 when the tracker has none
};

// `mask` is 255 where the user is. The outline: outer contours with an area strictly between 0
// and the whole picture, the largest kept, runs along a line reduced to their ends. The centre of
// mass comes from the user node and is projected by the depth node; without either (a null
// handle) it is the origin.
UserResult findUser(uint32_t id, const ofxCvGrayscaleImage& mask, ofxCvContourFinder& finder, XnNodeHandle userNode,
                    XnNodeHandle depthNode);

}  // namespace ofxdepthcamera
