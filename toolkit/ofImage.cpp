#include "ofImage.h"

#include "ofGLTexture.h"
#include "ofGraphicsSetup.h"
#include "ofLog.h"
#include "ofUtils.h"
#include "ofWindowServices.h"

#include <FreeImage.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

// Pictures through FreeImage. FreeImage keeps BGR(A), rows bottom-up and padded; we keep
// RGB(A), top row first, tightly packed, and a texture uploaded while a GL context is
// current.

namespace {
// FreeImage reports damage it works around (a truncated JPEG "loads" with grey filling)
// only through its message callback; any message during a load makes the load fail.
bool freeImageComplained = false;

void noteFreeImageMessage(FREE_IMAGE_FORMAT, const char*) { freeImageComplained = true; }

int bytesPerPixelOf(int imageType) {
    switch (imageType) {
    case OF_IMAGE_GRAYSCALE: return 1;
    case OF_IMAGE_COLOR: return 3;
    case OF_IMAGE_COLOR_ALPHA: return 4;
    default: return 0;
    }
}

// By content, else by the name's extension (`byContent` says which).
FREE_IMAGE_FORMAT formatOf(const std::string& path, bool& byContent) {
    FREE_IMAGE_FORMAT format = FreeImage_GetFileType(path.c_str(), 0);
    byContent = format != FIF_UNKNOWN;
    if (format == FIF_UNKNOWN) format = FreeImage_GetFIFFromFilename(path.c_str());
    if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(format)) return FIF_UNKNOWN;
    return format;
}

// Anything but 8-bit grey, 24-bit and 32-bit becomes 24-bit colour; a picture already in
// one of those is returned as it is. 16-bit grey cannot be converted to 24 bits directly:
// it goes through 8 bits (the high byte) first. Null when nothing works.
FIBITMAP* toSupportedLayout(FIBITMAP* source) {
    FREE_IMAGE_TYPE type = FreeImage_GetImageType(source);
    unsigned bits = FreeImage_GetBPP(source);
    if (type == FIT_BITMAP) {
        if (bits == 24 || bits == 32) return source;
        if (bits == 8 && FreeImage_GetColorType(source) == FIC_MINISBLACK) return source;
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

// Replaces `bitmap` by a copy scaled to the size; false (and `bitmap` untouched) when
// FreeImage cannot, which in practice means memory ran out.
bool rescale(FIBITMAP*& bitmap, ofImageSize size) {
    FIBITMAP* scaled = FreeImage_Rescale(bitmap, size.width, size.height, FILTER_CATMULLROM);
    if (scaled == nullptr) return false;
    FreeImage_Unload(bitmap);
    bitmap = scaled;
    return true;
}

// Rows top first, tightly packed. FreeImage's own byte order is B G R [A] on this platform;
// `swapRedBlue` turns it into ours. Pixels that came from us are already in our order.
void copyOut(FIBITMAP* bitmap, bool swapRedBlue, std::vector<unsigned char>& out) {
    int w = static_cast<int>(FreeImage_GetWidth(bitmap));
    int h = static_cast<int>(FreeImage_GetHeight(bitmap));
    int bytes = static_cast<int>(FreeImage_GetBPP(bitmap)) / 8;
    out.resize(static_cast<size_t>(w) * h * bytes);
    for (int y = 0; y < h; ++y) {
        const BYTE* source = FreeImage_GetScanLine(bitmap, h - 1 - y);
        unsigned char* target = out.data() + static_cast<size_t>(y) * w * bytes;
        if (bytes == 1 || !swapRedBlue) {
            std::memcpy(target, source, static_cast<size_t>(w) * bytes);
            continue;
        }
        for (int x = 0; x < w; ++x, source += bytes, target += bytes) {
            target[0] = source[FI_RGBA_RED];
            target[1] = source[FI_RGBA_GREEN];
            target[2] = source[FI_RGBA_BLUE];
            if (bytes == 4) target[3] = source[FI_RGBA_ALPHA];
        }
    }
}

// Both sides by the same scale, rounded, at least 1 pixel.
ofImageSize scaledTo(int width, int height, double scale) {
    auto side = [&](int length) { return std::max(1, static_cast<int>(std::lround(length * scale))); };
    return {side(width), side(height)};
}
}  // namespace

ofImageSize ofImageSizeOnLoad(int width, int height, int screenWidth, int screenHeight, int maxTextureSize) {
    ofImageSize size{width, height};
    if (screenWidth > 0 && screenHeight > 0 && width > 2 * screenWidth && height > 2 * screenHeight) {
        // Cover: the side that needs the larger share meets the screen, the other stays
        // at least as long as the screen's.
        double byWidth = static_cast<double>(screenWidth) / width;
        double byHeight = static_cast<double>(screenHeight) / height;
        if (byWidth >= byHeight) {
            size = {screenWidth, std::max(screenHeight, static_cast<int>(std::lround(height * byWidth)))};
        } else {
            size = {std::max(screenWidth, static_cast<int>(std::lround(width * byHeight))), screenHeight};
        }
    }
    if (maxTextureSize > 0 && (size.width > maxTextureSize || size.height > maxTextureSize)) {
        double scale = static_cast<double>(maxTextureSize) / std::max(size.width, size.height);
        ofImageSize fitted = scaledTo(size.width, size.height, scale);
        size.width = std::min(fitted.width, maxTextureSize);
        size.height = std::min(fitted.height, maxTextureSize);
    }
    return size;
}

int ofGetMaxTextureSize() { return ofGLContextIsCurrent() ? ofQueryMaxTextureSize() : 0; }

ofImage::ofImage() = default;

ofImage::~ofImage() { releaseTexture(); }

ofImage::ofImage(const ofImage& other)
    : width(other.width),
      height(other.height),
      bpp(other.bpp),
      type(other.type),
      pixels(other.pixels),
      opaque(other.opaque) {
    if (other.textureId != 0) uploadTexture();
}

ofImage& ofImage::operator=(const ofImage& other) {
    if (this != &other) *this = ofImage(other);  // the copy's texture is its own, uploaded afresh
    return *this;
}

ofImage::ofImage(ofImage&& other) noexcept { *this = std::move(other); }

// The texture goes with the pixels, and so does whether it is behind them.
ofImage& ofImage::operator=(ofImage&& other) noexcept {
    if (this == &other) return *this;
    releaseTexture();
    width = other.width;
    height = other.height;
    bpp = other.bpp;
    type = other.type;
    pixels = std::move(other.pixels);
    opaque = other.opaque;
    textureId = other.textureId;
    textureStale = other.textureStale;
    other.textureId = 0;
    other.clear();
    return *this;
}

bool ofImage::loadImage(const std::string& fileName) {
    clear();
    std::string path = ofToDataPath(fileName);
    std::string problem = read(path);
    if (problem.empty()) return true;
    clear();
    ofLog(OF_LOG_ERROR, "ofImage: Could not load image file %s (%s)", path.c_str(), problem.c_str());
    return false;
}

// Reads the file into the pixels at the size it is kept at and uploads the texture; on
// failure says why, in a few words.
std::string ofImage::read(const std::string& path) {
    // FreeImage reads uninitialised memory for an empty file or a directory.
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return std::strerror(errno);
    if (S_ISDIR(info.st_mode)) return "a folder";
    if (!S_ISREG(info.st_mode)) return "not a regular file";
    if (info.st_size == 0) return "an empty file";
    bool recognised = false;
    FREE_IMAGE_FORMAT format = formatOf(path, recognised);
    if (format == FIF_UNKNOWN) return "not a picture";

    FreeImage_SetOutputMessage(noteFreeImageMessage);
    int screenWidth = ofGetScreenWidth(), screenHeight = ofGetScreenHeight();
    int maxTexture = ofGetMaxTextureSize();

    // A JPEG can be decoded at 1/2, 1/4 or 1/8 of its size at a fraction of the cost, so
    // one to be scaled down is decoded at the smallest of those that is still no smaller
    // than the size it is kept at. Its size comes from the header alone.
    int fileWidth = 0, fileHeight = 0, flags = 0;
    if (format == FIF_JPEG) {
        FIBITMAP* header = FreeImage_Load(format, path.c_str(), FIF_LOAD_NOPIXELS);
        if (header != nullptr) {
            fileWidth = static_cast<int>(FreeImage_GetWidth(header));
            fileHeight = static_cast<int>(FreeImage_GetHeight(header));
            FreeImage_Unload(header);
            ofImageSize kept = ofImageSizeOnLoad(fileWidth, fileHeight, screenWidth, screenHeight, maxTexture);
            if (kept.width < fileWidth) flags = std::max(kept.width, kept.height) << 16;
        }
    }
    freeImageComplained = false;
    FIBITMAP* picture = FreeImage_Load(format, path.c_str(), flags);
    if (picture != nullptr && flags != 0) {
        ofImageSize kept = ofImageSizeOnLoad(fileWidth, fileHeight, screenWidth, screenHeight, maxTexture);
        if (static_cast<int>(FreeImage_GetWidth(picture)) < kept.width ||
            static_cast<int>(FreeImage_GetHeight(picture)) < kept.height) {
            FreeImage_Unload(picture);  // decoded smaller than asked: take the whole picture
            flags = 0;
            picture = FreeImage_Load(format, path.c_str(), flags);
        }
    }
    if (picture != nullptr && flags == 0) {
        fileWidth = static_cast<int>(FreeImage_GetWidth(picture));
        fileHeight = static_cast<int>(FreeImage_GetHeight(picture));
    }
    if (picture == nullptr || freeImageComplained || fileWidth <= 0 || fileHeight <= 0) {
        if (picture != nullptr) FreeImage_Unload(picture);
        return recognised ? "a damaged picture" : "not a picture";
    }
    FIBITMAP* supported = toSupportedLayout(picture);
    if (supported != picture) FreeImage_Unload(picture);
    if (supported == nullptr) return "a picture of a kind that cannot be shown";
    picture = supported;

    ofImageSize kept = ofImageSizeOnLoad(fileWidth, fileHeight, screenWidth, screenHeight, maxTexture);
    bool scaled = static_cast<int>(FreeImage_GetWidth(picture)) != kept.width ||
                  static_cast<int>(FreeImage_GetHeight(picture)) != kept.height;
    if (scaled && !rescale(picture, kept)) {
        FreeImage_Unload(picture);
        return "too large to scale down";
    }
    if (maxTexture > 0 && (fileWidth > maxTexture || fileHeight > maxTexture)) {
        ofLog(OF_LOG_WARNING, "ofImage: %s is %dx%d, larger than the largest texture (%d); scaled down to %dx%d",
              path.c_str(), fileWidth, fileHeight, maxTexture, kept.width, kept.height);
    }

    int bits = static_cast<int>(FreeImage_GetBPP(picture));
    copyOut(picture, true, pixels);
    FreeImage_Unload(picture);
    width = kept.width;
    height = kept.height;
    bpp = bits;
    type = bits == 8 ? OF_IMAGE_GRAYSCALE : (bits == 24 ? OF_IMAGE_COLOR : OF_IMAGE_COLOR_ALPHA);
    noteOpacity();
    uploadTexture();
    return "";
}

void ofImage::resize(int newWidth, int newHeight) {
    if (!isAllocated() || newWidth < 1 || newHeight < 1) return;
    if (newWidth == width && newHeight == height) return;
    int bytes = bpp / 8;
    // Channel order does not matter to the filter, so our pixels go in and come out as they
    // are; only the rows are turned round.
    FIBITMAP* bitmap = FreeImage_ConvertFromRawBits(pixels.data(), width, height, width * bytes,
                                                    static_cast<unsigned>(bpp), 0, 0, 0, TRUE);
    if (bitmap == nullptr || !rescale(bitmap, {newWidth, newHeight})) {
        if (bitmap != nullptr) FreeImage_Unload(bitmap);
        ofLog(OF_LOG_ERROR, "ofImage: Could not resize a %dx%d image to %dx%d", width, height, newWidth, newHeight);
        return;
    }
    copyOut(bitmap, false, pixels);
    FreeImage_Unload(bitmap);
    width = newWidth;
    height = newHeight;
    noteOpacity();
    uploadTexture();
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
    noteOpacity();
    uploadTexture();
}

void ofImage::updatePixels(const unsigned char* source) {
    if (!isAllocated() || source == nullptr) return;
    std::copy(source, source + pixels.size(), pixels.begin());
    noteOpacity();
    textureStale = true;
}

// Drawing leaves out blending, the clear and the picture underneath for an opaque picture.
void ofImage::noteOpacity() {
    opaque = true;
    if (bpp != 32) return;
    for (size_t i = 3; i < pixels.size() && opaque; i += 4) opaque = pixels[i] == 255;
}

void ofImage::clear() {
    releaseTexture();
    pixels.clear();
    opaque = false;
    width = 0;
    height = 0;
    bpp = 0;
    type = OF_IMAGE_UNDEFINED;
}

unsigned char* ofImage::getPixels() { return pixels.data(); }
const unsigned char* ofImage::getPixels() const { return pixels.data(); }

void ofImage::draw(float x, float y, float w, float h) {
    if (!isAllocated()) return;
    if (textureId == 0 || textureStale) uploadTexture();  // loaded before a context existed, or changed
    if (textureId == 0) return;
    // Blending an opaque fragment at full alpha gives the fragment itself: skipping it saves
    // reading the frame back under the picture, most of a whole-window picture's cost.
    bool blendingChangesNothing = ofBeginPictureDraw(x, y, w, h, isOpaque());
    ofDrawTexture(textureId, x, y, x + w, y + h, blendingChangesNothing);
}

namespace {
// Where GL_LINEAR samples for each of `outSize` pixel centres across `inSize` texels, edges
// clamped: the two texels and the weight of the second.
struct Taps {
    std::vector<int> first, second;
    std::vector<float> weight;
};

Taps tapsFor(int inSize, int outSize) {
    Taps taps;
    for (int i = 0; i < outSize; ++i) {
        double u = (i + 0.5) * inSize / outSize - 0.5;
        double below = std::floor(u);
        int a = static_cast<int>(below);
        taps.first.push_back(std::clamp(a, 0, inSize - 1));
        taps.second.push_back(std::clamp(a + 1, 0, inSize - 1));
        taps.weight.push_back(static_cast<float>(u - below));
    }
    return taps;
}
}  // namespace

ofImage ofImage::scaledAsDrawn(int w, int h) const {
    ofImage scaled;
    int bytes = bytesPerPixelOf(type);
    if (!isAllocated() || w <= 0 || h <= 0 || bytes == 0) return scaled;
    Taps across = tapsFor(width, w), down = tapsFor(height, h);
    std::vector<unsigned char> out(static_cast<size_t>(w) * h * bytes);
    unsigned char* target = out.data();
    for (int y = 0; y < h; ++y) {
        const unsigned char* upper = pixels.data() + static_cast<size_t>(down.first[y]) * width * bytes;
        const unsigned char* lower = pixels.data() + static_cast<size_t>(down.second[y]) * width * bytes;
        float fy = down.weight[y];
        for (int x = 0; x < w; ++x) {
            size_t a = static_cast<size_t>(across.first[x]) * bytes, b = static_cast<size_t>(across.second[x]) * bytes;
            float fx = across.weight[x];
            for (int c = 0; c < bytes; ++c) {
                float top = upper[a + c] + (upper[b + c] - upper[a + c]) * fx;
                float bottom = lower[a + c] + (lower[b + c] - lower[a + c]) * fx;
                *target++ = static_cast<unsigned char>(top + (bottom - top) * fy + 0.5f);
            }
        }
    }
    scaled.setFromPixels(out.data(), w, h, type, true);
    return scaled;
}

void ofImage::draw(float x, float y) { draw(x, y, static_cast<float>(width), static_cast<float>(height)); }

void ofImage::drawSubsection(float x, float y, float w, float h, float sx, float sy, float sw, float sh) {
    if (!isAllocated()) return;
    if (textureId == 0 || textureStale) uploadTexture();
    if (textureId == 0) return;
    bool blendingChangesNothing = ofBeginPictureDraw(x, y, w, h, isOpaque());
    const float fw = static_cast<float>(width), fh = static_cast<float>(height);
    ofDrawTexture(textureId, x, y, x + w, y + h, blendingChangesNothing, sx / fw, sy / fh, (sx + sw) / fw,
                  (sy + sh) / fh);
}

void ofImage::uploadTexture() {
    releaseTexture();
    textureStale = false;
    if (!isAllocated() || !ofGLContextIsCurrent()) return;
    ofTexelLayout layout = type == OF_IMAGE_GRAYSCALE ? ofTexelLayout::Grey
                           : type == OF_IMAGE_COLOR   ? ofTexelLayout::Rgb
                                                      : ofTexelLayout::Rgba;
    textureId = ofUploadTexture(width, height, layout, pixels.data());
}

void ofImage::releaseTexture() {
    if (textureId != 0 && ofGLContextIsCurrent()) ofDeleteTexture(textureId);
    textureId = 0;
}
