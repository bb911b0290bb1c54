#pragma once
// An 8-bit grey picture: pixels in memory (rows top first, tightly packed) for the contour
// finder, drawn through a texture that is refreshed only when the picture is drawn.

#include <memory>
#include <vector>

class ofImage;

class ofxCvGrayscaleImage {
public:
    ofxCvGrayscaleImage();
    ~ofxCvGrayscaleImage();
    ofxCvGrayscaleImage(const ofxCvGrayscaleImage&) = delete;
    ofxCvGrayscaleImage& operator=(const ofxCvGrayscaleImage&) = delete;

    // Sizes the picture and fills it with 0.
    void allocate(int w, int h);
    // Copies w x h bytes; allocates first when the size differs.
    void setFromPixels(const unsigned char* pixels, int w, int h);
    unsigned char* getPixels();
    const unsigned char* getPixels() const;
    // After writing through getPixels(): the next draw shows the new pixels.
    void flagImageChanged() { textureStale = true; }
    bool isAllocated() const { return width > 0 && height > 0; }

    // Stretched over the rectangle, multiplied by the current colour.
    void draw(float x, float y, float w, float h);
    void draw(float x, float y);
    // The part (sx, sy, sw, sh) of the picture, in its pixels, drawn over (x, y, w, h).
    void drawSubsection(float x, float y, float w, float h, float sx, float sy, float sw, float sh);

    int width = 0;
    int height = 0;

private:
    void refreshTexture();

    std::vector<unsigned char> pixels;
    std::unique_ptr<ofImage> texture;  // made on the first draw; GL only in drawing
    bool textureStale = true;
};
