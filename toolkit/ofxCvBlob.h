#pragma once
// One outline found by ofxCvContourFinder. Positions are in pixels of the searched image.

#include <vector>

#include "ofTypes.h"

struct ofxCvBlob {
    float area = 0;            // absolute area enclosed by the outline, square pixels
    float length = 0;          // perimeter of the closed outline, pixels
    ofRectangle boundingRect;  // smallest upright rectangle holding every pixel of the outline
    ofPoint centroid;          // from the outline's moments; z unused
    bool hole = false;         // the outline bounds a hole inside a region
    std::vector<ofPoint> pts;  // the outline, in order
    int nPts = 0;              // pts.size()
};
