#pragma once
// A picture: pixels in memory (rows top first, tightly packed, R G B [A]) and a texture.
// A failed load leaves an empty image that draws nothing.

#include <string>
#include <vector>

enum ofImageType {
    OF_IMAGE_GRAYSCALE = 0,
    OF_IMAGE_COLOR = 1,
    OF_IMAGE_COLOR_ALPHA = 2,
    OF_IMAGE_UNDEFINED = 3,
};

class ofImage {
public:
    ofImage();
    ~ofImage();
    ofImage(const ofImage& other);             // own copy of the pixels and of the texture
    ofImage& operator=(const ofImage& other);

    bool loadImage(const std::string& path);   // false, and empty, when the file is no picture
    void allocate(int w, int h, int imageType);
    void setFromPixels(const unsigned char* pixels, int w, int h, int imageType, bool orderIsRGB = true);
    void clear();

    unsigned char* getPixels();
    const unsigned char* getPixels() const;
    bool isAllocated() const { return width > 0 && height > 0; }
    // Allocated, and no pixel lets what is behind it show through.
    bool isOpaque() const { return isAllocated() && opaque; }

    // Stretched over the rectangle, multiplied by the current colour. Opaque pictures are
    // drawn without blending when that gives the same pixels.
    void draw(float x, float y, float w, float h);
    void draw(float x, float y);

    // A copy w by h pixels, sampled the way draw(x, y, w, h) samples the texture (bilinear at
    // pixel centres, edges clamped): drawn at its own size it shows the stretched picture to
    // within rounding, without stretching it again in every frame.
    ofImage scaledAsDrawn(int w, int h) const;
    // Frees the texture; the next draw uploads it again.
    void releaseTexture();

    int width = 0;
    int height = 0;
    int bpp = 0;                       // 8, 24 or 32
    int type = OF_IMAGE_UNDEFINED;

private:
    void uploadTexture();

    std::vector<unsigned char> pixels;
    bool opaque = false;
    unsigned int textureId = 0;
};
