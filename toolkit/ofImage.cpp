#include "ofImage.h"

#include "ofGraphicsSetup.h"
#include "ofUtils.h"

#include <FreeImage.h>
#include <GL/gl.h>
#include <GL/glx.h>
#include <sys/stat.h>

#include <cstring>

// Pictures through FreeImage. FreeImage keeps BGR(A), rows bottom-up and padded; we keep
// RGB(A), top row first, tightly packed, and a texture uploaded while a GL context is
// current.

namespace {
// FreeImage reports damage it works around (a truncated JPEG "loads" with grey filling)
// only through its message callback; any message during a load makes the load fail.
bool freeImageComplained = false;

void noteFreeImageMessage(FREE_IMAGE_FORMAT, const char*) {
    freeImageComplained = true;
}

int bytesPerPixelOf(int imageType) {
    switch (imageType) {
        case OF_IMAGE_GRAYSCALE: return 1;
        case OF_IMAGE_COLOR: return 3;
        case OF_IMAGE_COLOR_ALPHA: return 4;
        default: return 0;
    }
}

// FreeImage reads uninitialised memory for an empty file or a directory.
bool isNonEmptyFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
}

FREE_IMAGE_FORMAT formatOf(const std::string& path) {
    FREE_IMAGE_FORMAT format = FreeImage_GetFileType(path.c_str(), 0);
    if (format == FIF_UNKNOWN) format = FreeImage_GetFIFFromFilename(path.c_str());
    if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(format)) return FIF_UNKNOWN;
    return format;
}

// Anything but 8-bit grey, 24-bit and 32-bit becomes 24-bit colour. 16-bit grey cannot be
// converted to 24 bits directly: it goes through 8 bits (the high byte) first.
FIBITMAP* toSupportedLayout(FIBITMAP* source) {
    FREE_IMAGE_TYPE type = FreeImage_GetImageType(source);
    unsigned bits = FreeImage_GetBPP(source);
    if (type == FIT_BITMAP) {
        if (bits == 24 || bits == 32) return FreeImage_Clone(source);
        if (bits == 8 && FreeImage_GetColorType(source) == FIC_MINISBLACK) return FreeImage_Clone(source);
        return FreeImage_ConvertTo24Bits(source);
    }
    FIBITMAP* converted = FreeImage_ConvertTo24Bits(source);
    if (converted != nullptr) return converted;
    FIBITMAP* standard = FreeImage_ConvertToStandardType(source, TRUE);
    if (standard == nullptr) standard = FreeImage_ConvertTo8Bits(source);
    if (standard == nullptr) return nullptr;
    converted = FreeImage_ConvertTo24Bits(standard);
    FreeImage_Unload(standard);
    return converted;
}

bool glContextIsCurrent() {
    return glXGetCurrentContext() != nullptr;
}
}  // namespace

ofImage::ofImage() = default;

ofImage::~ofImage() {
    releaseTexture();
}

ofImage::ofImage(const ofImage& other)
    : width(other.width), height(other.height), bpp(other.bpp), type(other.type), pixels(other.pixels) {
    if (other.textureId != 0) uploadTexture();
}

ofImage& ofImage::operator=(const ofImage& other) {
    if (this == &other) return *this;
    releaseTexture();
    width = other.width;
    height = other.height;
    bpp = other.bpp;
    type = other.type;
    pixels = other.pixels;
    if (other.textureId != 0) uploadTexture();
    return *this;
}

bool ofImage::loadImage(const std::string& fileName) {
    clear();
    std::string path = ofToDataPath(fileName);
    if (!isNonEmptyFile(path)) return false;

    FreeImage_SetOutputMessage(noteFreeImageMessage);
    freeImageComplained = false;
    FREE_IMAGE_FORMAT format = formatOf(path);
    if (format == FIF_UNKNOWN) return false;
    FIBITMAP* source = FreeImage_Load(format, path.c_str(), 0);
    if (source == nullptr) return false;
    FIBITMAP* picture = freeImageComplained ? nullptr : toSupportedLayout(source);
    FreeImage_Unload(source);
    if (picture == nullptr) return false;

    int w = static_cast<int>(FreeImage_GetWidth(picture));
    int h = static_cast<int>(FreeImage_GetHeight(picture));
    int bits = static_cast<int>(FreeImage_GetBPP(picture));
    int imageType = bits == 8 ? OF_IMAGE_GRAYSCALE : (bits == 24 ? OF_IMAGE_COLOR : OF_IMAGE_COLOR_ALPHA);
    int bytes = bits / 8;

    std::vector<unsigned char> rows(static_cast<size_t>(w) * h * bytes);
    for (int y = 0; y < h; ++y) {
        const BYTE* source = FreeImage_GetScanLine(picture, h - 1 - y);
        unsigned char* target = rows.data() + static_cast<size_t>(y) * w * bytes;
        if (bytes == 1) {
            std::memcpy(target, source, w);
            continue;
        }
        for (int x = 0; x < w; ++x, source += bytes, target += bytes) {
            target[0] = source[FI_RGBA_RED];
            target[1] = source[FI_RGBA_GREEN];
            target[2] = source[FI_RGBA_BLUE];
            if (bytes == 4) target[3] = source[FI_RGBA_ALPHA];
        }
    }
    FreeImage_Unload(picture);
    if (w <= 0 || h <= 0) return false;

    setFromPixels(rows.data(), w, h, imageType, true);
    return true;
}

void ofImage::allocate(int w, int h, int imageType) {
    std::vector<unsigned char> blank(static_cast<size_t>(w > 0 ? w : 0) * (h > 0 ? h : 0) * bytesPerPixelOf(imageType));
    setFromPixels(blank.data(), w, h, imageType, true);
}

void ofImage::setFromPixels(const unsigned char* source, int w, int h, int imageType, bool orderIsRGB) {
    clear();
    int bytes = bytesPerPixelOf(imageType);
    if (w <= 0 || h <= 0 || bytes == 0 || source == nullptr) return;
    width = w;
    height = h;
    type = imageType;
    bpp = bytes * 8;
    pixels.assign(source, source + static_cast<size_t>(w) * h * bytes);
    if (!orderIsRGB && bytes >= 3) {
        for (size_t i = 0; i < pixels.size(); i += bytes) std::swap(pixels[i], pixels[i + 2]);
    }
    uploadTexture();
}

void ofImage::clear() {
    releaseTexture();
    pixels.clear();
    width = 0;
    height = 0;
    bpp = 0;
    type = OF_IMAGE_UNDEFINED;
}

unsigned char* ofImage::getPixels() { return pixels.data(); }
const unsigned char* ofImage::getPixels() const { return pixels.data(); }

void ofImage::draw(float x, float y, float w, float h) {
    if (!isAllocated()) return;
    if (textureId == 0) uploadTexture();  // loaded before a context existed
    if (textureId == 0) return;
    ofEndCircleRun();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, textureId);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0); glVertex2f(x, y);
    glTexCoord2f(1, 0); glVertex2f(x + w, y);
    glTexCoord2f(1, 1); glVertex2f(x + w, y + h);
    glTexCoord2f(0, 1); glVertex2f(x, y + h);
    glEnd();
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}

void ofImage::draw(float x, float y) {
    draw(x, y, static_cast<float>(width), static_cast<float>(height));
}

void ofImage::uploadTexture() {
    releaseTexture();
    if (!isAllocated() || !glContextIsCurrent()) return;
    GLenum format = type == OF_IMAGE_GRAYSCALE ? GL_LUMINANCE : (type == OF_IMAGE_COLOR ? GL_RGB : GL_RGBA);
    glGenTextures(1, &textureId);
    glBindTexture(GL_TEXTURE_2D, textureId);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, format, GL_UNSIGNED_BYTE,
                 pixels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void ofImage::releaseTexture() {
    if (textureId != 0 && glContextIsCurrent()) glDeleteTextures(1, &textureId);
    textureId = 0;
}
