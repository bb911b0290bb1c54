#pragma once
// A picture: pixels in memory (rows top first, tightly packed, R G B [A]) and a texture.
// A failed load leaves an empty image that draws nothing, and says so in one error line
// that names the file.
//
// Size on load. A picture is kept at the size it will be seen at, within two limits:
// - Far larger than the screen: a picture more than twice the screen's width and more than
//   twice its height is scaled down, keeping its aspect ratio, to the smallest size that
//   still covers the screen (one side equal to the screen's, the other at least as long).
//   Stretched over a screen-sized window it shows as before, with no resolution lost in
//   either direction; an 8000x8000 photo no longer costs hundreds of megabytes and seconds
//   of start-up. No line: this is the normal fate of a camera's photos.
// - Larger than the GL's largest texture in either direction: scaled down, keeping its
//   aspect ratio, until it fits, with one warning line. Such a texture would not upload and
//   the picture would draw as a white rectangle.
// Without a screen or a GL context the limit that cannot be known is not applied.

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
    ofImage(const ofImage& other);  // own copy of the pixels and of the texture
    ofImage& operator=(const ofImage& other);
    ofImage(ofImage&& other) noexcept;  // takes the pixels and the texture; `other` is left empty
    ofImage& operator=(ofImage&& other) noexcept;

    // False, an empty image and one error line when the file is no picture; the size it is
    // kept at follows the rules above.
    bool loadImage(const std::string& path);
    // Scales the picture to newWidth by newHeight pixels (Catmull-Rom filter, which keeps
    // edges sharp and averages over the whole area when shrinking) and uploads it anew. The
    // one way pictures are scaled. Sizes below 1 and empty images are left alone.
    void resize(int newWidth, int newHeight);
    void allocate(int w, int h, int imageType);
    void setFromPixels(const unsigned char* pixels, int w, int h, int imageType, bool orderIsRGB = true);
    // New pixels of the same size and type (R G B [A] order) into the image's own memory; the
    // texture follows at the next draw, so a picture that changes every frame but is seldom
    // drawn costs no upload.
    void updatePixels(const unsigned char* pixels);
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
    // The part (sx, sy, sw, sh) of the picture, in its pixels, drawn over (x, y, w, h).
    void drawSubsection(float x, float y, float w, float h, float sx, float sy, float sw, float sh);

    // A copy w by h pixels, sampled the way draw(x, y, w, h) samples the texture (bilinear at
    // pixel centres, edges clamped): drawn at its own size it shows the stretched picture to
    // within rounding, without stretching it again in every frame.
    ofImage scaledAsDrawn(int w, int h) const;
    // Frees the texture; the next draw uploads it again.
    void releaseTexture();

    int width = 0;
    int height = 0;
    int bpp = 0;  // 8, 24 or 32
    int type = OF_IMAGE_UNDEFINED;

private:
    std::string read(const std::string& path);
    void uploadTexture();
    void noteOpacity();

    std::vector<unsigned char> pixels;
    bool opaque = false;
    unsigned int textureId = 0;
    bool textureStale = false;  // the pixels changed after the upload
};

struct ofImageSize {
    int width;
    int height;
};

// The size a picture of width by height is kept at on load (see the rules above); a screen
// side or a texture limit of 0 means unknown, and its rule is left out.
ofImageSize ofImageSizeOnLoad(int width, int height, int screenWidth, int screenHeight, int maxTextureSize);

// The current GL context's largest texture side in pixels, 0 when no context is current.
int ofGetMaxTextureSize();
