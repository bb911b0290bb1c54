#pragma once
// One tracked user: the user's mask cut out of the wrapper's user map, its largest outline and
// its centre of mass. Subclasses replace draw; the base draws a debug thumbnail.

#include <cstdint>
#include <memory>

#include <XnCppWrapper.h>

#include "UserResults.h"
#include "ofTypes.h"
#include "ofxCvBlob.h"
#include "ofxCvContourFinder.h"

class ofxCvGrayscaleImage;

class ofxDepthCamera_Player {
public:
    ofxDepthCamera_Player();
    virtual ~ofxDepthCamera_Player();
    ofxDepthCamera_Player(const ofxDepthCamera_Player&) = delete;
    ofxDepthCamera_Player& operator=(const ofxDepthCamera_Player&) = delete;

    // The nodes and the user map stay the wrapper's; width x height is the maps' size.
    void setup(xn::DepthGenerator* depthGenerator, xn::UserGenerator* userGenerator, uint32_t id, int width, int height,
               unsigned char* userPixels);
    // Cuts the mask out of userPixels and finds the outline and centre. Called by the wrapper
    // only, with its lock held, after the user map has been rebuilt.
    void update();
    // The same from results the capture thread made: `userMask` (width x height) is copied in,
    // null for a user missing from the frame (an empty mask and outline).
    void takeResult(const ofxdepthcamera::UserResult& result, const unsigned char* userMask);
    // The box is where the debug thumbnail goes, in the caller's coordinates.
    virtual void draw(int x, int y, int w, int h);

    uint32_t id = 0;
    unsigned char* mask = nullptr;             // width x height: 255 where the user is; grayImage's pixels
    unsigned char* userPixels = nullptr;       // not owned
    ofxCvGrayscaleImage* grayImage = nullptr;  // the mask as a picture; null until the first update
    int width = 0;
    int height = 0;
    ofxCvBlob blob;  // largest outline at the last update, or empty
    ofxCvContourFinder contourFinder;
    xn::UserGenerator* userGenerator = nullptr;    // not owned
    xn::DepthGenerator* depthGenerator = nullptr;  // not owned
    ofPoint centerOfMass;                          // in depth-image pixels; z always 0
    float centerDepth = 0;                         // millimetres from the camera to it; 0 when unknown
    bool found = false;

private:
    void showResult(const ofxdepthcamera::UserResult& result);
    // The mask's storage: one picture serves the contour search and the debug thumbnail.
    std::unique_ptr<ofxCvGrayscaleImage> maskImage_;
};
