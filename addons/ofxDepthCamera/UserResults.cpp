#include "UserResults.h"

#include "ofxCvContourFinder.h"
#include "ofxCvGrayscaleImage.h"

namespace ofxdepthcamera {

namespace {

// A user the tracker has no centre for (or one at depth 0, which has no projection) is placed at
// the origin; only the debug drawing looks at it.
// The centre's depth comes along in z, in millimetres.
ofPoint centerOfMass(uint32_t id, XnNodeHandle userNode, XnNodeHandle depthNode) {
    XnPoint3D point = {0, 0, 0};
    if (!userNode || !depthNode || xnGetUserCoM(userNode, id, &point) != XN_STATUS_OK || point.Z == 0) return {};
    const float depth = point.Z;
    xnConvertRealWorldToProjective(depthNode, 1, &point, &point);
    return {point.X, point.Y, depth};
}

}  // namespace

UserResult findUser(uint32_t id, const ofxCvGrayscaleImage& mask, ofxCvContourFinder& finder, XnNodeHandle userNode,
                    XnNodeHandle depthNode) {
    UserResult result;
    result.id = id;
    finder.findContours(mask, 0, mask.width * mask.height, 1, false, true);
    result.found = finder.nBlobs > 0;
    if (result.found) result.blob = finder.blobs[0];
    const ofPoint center = centerOfMass(id, userNode, depthNode);
    result.centerOfMass = {center.x, center.y, 0};
    result.centerDepth = center.z;
    return result;
}

}  // namespace ofxdepthcamera
