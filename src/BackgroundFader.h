#pragma once
// Shows the background pictures one at a time, each for `period` milliseconds, and
// crossfades from each to the next. Draws in window space, every picture stretched over
// the whole window.

#include "ofImage.h"

#include <cstdint>
#include <vector>

class BackgroundFader {
public:
    // `images` is borrowed and must not change while the fader exists: the picture pointers
    // below point into it. Fewer than two pictures (entries that hold one; the media loader
    // keeps no others) end the process with an error line and status 1 (through exit, so
    // the toolkit's exit path runs).
    BackgroundFader(std::vector<ofImage>* images, int32_t period);

    void update();  // once per frame: switch when the period is over, then advance the fade
    void draw();    // once per frame, in window space

    std::vector<ofImage>* images;
    ofImage* currentImage;  // drawn opaque
    ofImage* nextImage;     // drawn over currentImage with opacity fadeAlpha
    int32_t period;         // milliseconds between switches
    int32_t lastSwitch;     // ofGetElapsedTimeMillis() at the last switch
    float fadeStep;         // opacity added per update (0..255 scale)
    float fadeAlpha;        // opacity of nextImage, 0..255
    uint32_t nextIndex;     // position of nextImage in images

private:
    // The picture drawn for `image`: its copy at the window's size, made at its first use.
    ofImage& shown(ofImage* image);
    void fitToWindow(int width, int height);  // forgets the copies made for another size

    // Copies of the pictures scaled to the window's size, entry by entry; empty where a
    // picture has not been drawn at this size yet, has that size already, or is empty.
    std::vector<ofImage> fitted;
    int fittedWidth = 0, fittedHeight = 0;
};
