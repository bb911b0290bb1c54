#pragma once
// Outlines of the non-zero regions of a grey picture, largest first.

#include <vector>

#include "ofxCvBlob.h"

class ofxCvGrayscaleImage;

class ofxCvContourFinder {
public:
    // Finds the outlines of the non-zero regions of `input`. Keeps those whose absolute area
    // lies strictly between minArea and maxArea (square pixels), largest first, at most
    // nConsidered of them. Without bFindHoles only outer outlines count, so a region's holes
    // are not cut out; with it the holes' outlines are kept too and marked. bUseApproximation
    // keeps only the end points of straight horizontal, vertical and diagonal runs.
    // Returns the number of blobs kept.
    int findContours(const ofxCvGrayscaleImage& input, int minArea, int maxArea, int nConsidered, bool bFindHoles,
                     bool bUseApproximation = true);

    std::vector<ofxCvBlob> blobs;
    int nBlobs = 0;
};
