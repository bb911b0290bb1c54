// Pictures of every layout, broken files and pictures far larger than the screen, loaded
// from real files made with ImageMagick. No GL context here: only the pixels are checked.

#include "ofAppNullWindow.h"
#include "ofImage.h"
#include "ofWindowServices.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
// Set by SetUpTestSuite and read by the helpers below, so none of them may run before it. The
// process id in its name keeps test processes that run at the same time apart.
fs::path folder;

void write(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// Runs inside the folder, so arguments use bare file names. The fatal assertion returns from this
// helper only: the caller goes on after a failed command, and later tests then fail on the absent
// picture.
void convert(const std::string& arguments) {
    std::string command = "cd '" + folder.string() + "' && convert " + arguments;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// 16 bits per pixel, 5-6-5 with explicit masks (ImageMagick writes no masks for these).
void writeBmp565(const fs::path& path) {
    const unsigned short rows[2][3] = {{0xFFFF, 0x0000, 0x8410}, {0xF800, 0x07E0, 0x001F}};  // bottom row first
    std::string bytes;
    // Appends the low `size` bytes of the value, lowest byte first, as BMP expects. The offset 66
    // put with size 4 becomes 42 00 00 00 in hex.
    auto put = [&](unsigned value, int size) {
        for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    // A row is 3 pixels of 2 bytes, 6 in all, padded to 8 because BMP rows end on a multiple of
    // four. Pixels start after the file header (14), the info header (40) and three masks (12), at
    // byte 66.
    const int stride = 8, offset = 14 + 40 + 12;
    bytes += "BM";
    put(offset + stride * 2, 4); put(0, 4); put(offset, 4);
    // Header size, width 3, height 2, one plane, 16 bits, masks present. The positive height is
    // what makes the rows run from the bottom up.
    put(40, 4); put(3, 4); put(2, 4); put(1, 2); put(16, 2); put(3, 4);  // BI_BITFIELDS
    put(stride * 2, 4); put(2835, 4); put(2835, 4); put(0, 4); put(0, 4);
    put(0xF800, 4); put(0x07E0, 4); put(0x001F, 4);
    for (const auto& row : rows) {
        for (unsigned short pixel : row) put(pixel, 2);
        // The two padding bytes that bring the row from 6 to the stride of 8.
        put(0, 2);
    }
    write(path, bytes);
}

// Keeps the leading part of the file, so its signature and header stay intact and the damage shows
// only once the pixels are decoded. The byte count is rounded down.
void truncateTo(const fs::path& from, const fs::path& to, double fraction) {
    std::ifstream in(from, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    write(to, bytes.substr(0, static_cast<size_t>(bytes.size() * fraction)));
}

class ImageLoading : public ::testing::Test {
protected:
    // Runs once per suite, not per test. ImageLoadingOnAScreen inherits it, so the folder is built
    // afresh for that suite too. Tests may add files but should leave these as they are, since the
    // others in the suite share them.
    static void SetUpTestSuite() {
        folder = fs::temp_directory_path() / ("images-" + std::to_string(getpid()));
        // Makes the parent as well as a directory whose name ends like a picture's, for the case
        // where the path exists but is no file.
        fs::create_directories(folder / "folder.png");
        // 3 by 2: red green blue / white black grey, in 8 and 16 bits per channel.
        write(folder / "c.ppm", "P3 3 2 255\n255 0 0 0 255 0 0 0 255\n255 255 255 0 0 0 128 128 128\n");
        // 32896 is 128 * 257, so reducing it to 8 bits gives exactly 128 and the 16-bit files can
        // share the expected pixels of the 8-bit ones.
        write(folder / "c16.ppm", "P3 3 2 65535\n65535 0 0 0 65535 0 0 0 65535\n"
                                  "65535 65535 65535 0 0 0 32896 32896 32896\n");
        write(folder / "g.pgm", "P2 3 2 255\n0 128 255\n10 20 30\n");
        // Again multiples of 257: 2570, 5140 and 7710 reduce to 10, 20 and 30.
        write(folder / "g16.pgm", "P2 3 2 65535\n0 32896 65535\n2570 5140 7710\n");
        convert("g.pgm -define png:bit-depth=8 -define png:color-type=0 grey8.png");
        convert("c.ppm -define png:bit-depth=8 -define png:color-type=3 palette8.png");
        convert("c.ppm -define png:bit-depth=8 -define png:color-type=2 colour24.png");
        // Only the top left pixel, where i+j is 0, gets alpha 0.6, which is 153 of 255. The other
        // five stay at 255.
        convert("c.ppm -alpha set -channel A -fx 'i+j==0?0.6:1' +channel -define png:bit-depth=8 "
                "-define png:color-type=6 colour32.png");
        convert("c16.ppm -define png:bit-depth=16 -define png:color-type=2 colour48.png");
        writeBmp565(folder / "colour16.bmp");
        convert("g16.pgm -define png:bit-depth=16 -define png:color-type=0 grey16.png");
        // PNG content under a JPEG name: loading has to go by the content, not the extension.
        fs::copy_file(folder / "colour24.png", folder / "png-named.jpg");
        // Broken files.
        write(folder / "empty.png", "");
        write(folder / "text.png", "this is not a picture\n");
        // A detailed picture of this size compresses to far more than its header, so cutting the
        // file at half or at 0.6 lands in the pixel data.
        convert("-size 256x256 plasma:fractal -seed 3 big.png");
        convert("big.png -quality 90 big.jpg");
        truncateTo(folder / "big.png", folder / "truncated.png", 0.5);
        truncateTo(folder / "big.jpg", folder / "truncated.jpg", 0.6);
    }
    static void TearDownTestSuite() { fs::remove_all(folder); }

    static std::string path(const std::string& name) { return (folder / name).string(); }
};

using Pixels = std::vector<int>;

// Copies the pixels into ints, which compare with the braced lists and print as numbers when a
// test fails. It reads width * height * bytes in one run, so rows must be packed without padding.
Pixels pixelsOf(const ofImage& image) {
    int bytes = image.bpp / 8;
    const unsigned char* p = image.getPixels();
    return Pixels(p, p + image.width * image.height * bytes);
}

// The pixels of c.ppm as red, green, blue triples, top row first. Files made from it in any colour
// layout have to come back in this order.
const Pixels colourRgb{255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 128, 128, 128};

TEST_F(ImageLoading, EveryLayoutEndsAsGreyColourOrColourWithAlpha) {
    struct Case { const char* file; int bpp; int type; Pixels pixels; };
    // Grey stays at 8 bits only when the file has 8 bits per channel. The 16-bit grey file ends as
    // 24-bit colour with each value repeated three times, and the palette is resolved to colours.
    const Case cases[] = {
        {"grey8.png", 8, OF_IMAGE_GRAYSCALE, {0, 128, 255, 10, 20, 30}},
        {"palette8.png", 24, OF_IMAGE_COLOR, colourRgb},
        {"colour24.png", 24, OF_IMAGE_COLOR, colourRgb},
        {"png-named.jpg", 24, OF_IMAGE_COLOR, colourRgb},
        {"colour32.png", 32, OF_IMAGE_COLOR_ALPHA,
         {255, 0, 0, 153, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255, 0, 0, 0, 255, 128, 128, 128, 255}},
        {"colour48.png", 24, OF_IMAGE_COLOR, colourRgb},
        {"grey16.png", 24, OF_IMAGE_COLOR, {0, 0, 0, 128, 128, 128, 255, 255, 255, 10, 10, 10, 20, 20, 20, 30, 30, 30}},
    };
    for (const Case& c : cases) {
        ofImage image;
        ASSERT_TRUE(image.loadImage(path(c.file))) << c.file;
        EXPECT_EQ(image.width, 3) << c.file;
        EXPECT_EQ(image.height, 2) << c.file;
        EXPECT_EQ(image.bpp, c.bpp) << c.file;
        EXPECT_EQ(image.type, c.type) << c.file;
        EXPECT_EQ(pixelsOf(image), c.pixels) << c.file;
    }
}

TEST_F(ImageLoading, SixteenBitColourBecomesTwentyFourBit) {
    ofImage image;
    ASSERT_TRUE(image.loadImage(path("colour16.bmp")));
    EXPECT_EQ(image.bpp, 24);
    EXPECT_EQ(image.type, OF_IMAGE_COLOR);
    // 5-6-5 bits per channel: full and empty channels survive exactly, grey nearly.
    Pixels p = pixelsOf(image);
    // Fifteen values are the first five pixels, whose channels are all 0 or full. That they match
    // from the top left also shows that the bottom-up rows were turned over.
    EXPECT_EQ(Pixels(p.begin(), p.begin() + 15), Pixels(colourRgb.begin(), colourRgb.begin() + 15));
    // The grey 0x8410 holds 16 of 31, 32 of 63 and 16 of 31. Scaling gives about 132, 130 and 132,
    // while plain shifting gives 128, so the tolerance accepts either conversion.
    for (int i = 15; i < 18; ++i) EXPECT_NEAR(p[i], 128, 5);
}

TEST_F(ImageLoading, BrokenFilesFailWithOneLineNamingThemAndLeaveTheImageEmpty) {
    struct Case { const char* file; const char* reason; };
    const Case cases[] = {
        {"empty.png", "an empty file"},
        {"text.png", "not a picture"},
        {"folder.png", "a folder"},
        {"truncated.png", "a damaged picture"},
        {"truncated.jpg", "a damaged picture"},
        {"missing.png", "No such file or directory"},
    };
    for (const Case& c : cases) {
        ofImage image;
        ASSERT_TRUE(image.loadImage(path("colour24.png")));   // a previous picture goes too
        // Capturing starts after the good load, so the text compared below comes from the failing
        // load alone.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(image.loadImage(path(c.file))) << c.file;
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "OF_ERROR: ofImage: Could not load image file " + path(c.file) + " (" + c.reason + ")\n");
        // The decoding libraries must not add messages of their own: the single log line on
        // standard output is all the user gets.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.file;
        EXPECT_EQ(image.width, 0) << c.file;
        EXPECT_EQ(image.height, 0) << c.file;
        EXPECT_FALSE(image.isAllocated()) << c.file;
    }
}

// The counterpart of the truncated cases: the uncut files load, so those failures come from the
// cut and not from the way the pictures were made.
TEST_F(ImageLoading, WholeFilesOfTheBrokenOnesLoad) {
    ofImage image;
    EXPECT_TRUE(image.loadImage(path("big.png")));
    EXPECT_TRUE(image.loadImage(path("big.jpg")));
    EXPECT_EQ(image.width, 256);
}

TEST_F(ImageLoading, CopiesOwnTheirPixels) {
    ofImage original;
    ASSERT_TRUE(original.loadImage(path("colour24.png")));
    ofImage copy(original);
    // Writing through one image and then clearing it would show up in the copy if the two shared a
    // buffer.
    original.getPixels()[0] = 7;
    EXPECT_EQ(copy.getPixels()[0], 255);
    original.clear();
    EXPECT_EQ(pixelsOf(copy), colourRgb);
}

// The size a picture is kept at, with a 1920x1080 screen and a 16384 texture limit unless a
// case says otherwise.
TEST(ImageSizeOnLoad, FarLargerThanTheScreenCoversItAndTheTextureLimitIsNeverPassed) {
    struct Case { int w, h, screenW, screenH, maxTexture; ofImageSize kept; const char* what; };
    // A picture more than twice the screen in both directions shrinks until it just covers the
    // screen. 9000x2200 passes 3840x2160, so it is scaled by 1080/2200 to 4418x1080, while
    // 9000x2000 is not twice as high and stays. The texture limit comes last: 100000x5000 would
    // cover at 21600x1080, so it is scaled by 16384/100000 to 16384x819 instead. Sides are
    // rounded, 122.88 to 123, and a limit or screen of 0 means there is none.
    const Case cases[] = {
        {1920, 1080, 1920, 1080, 16384, {1920, 1080}, "the screen's size"},
        {3840, 2160, 1920, 1080, 16384, {3840, 2160}, "exactly twice: kept"},
        {3841, 2161, 1920, 1080, 16384, {1920, 1080}, "just over twice"},
        {8000, 8000, 1920, 1080, 16384, {1920, 1920}, "square photo: width meets the screen"},
        {4000, 3000, 1920, 1080, 16384, {1920, 1440}, "4:3 camera photo"},
        {9000, 2200, 1920, 1080, 16384, {4418, 1080}, "wide: height meets the screen"},
        {9000, 2000, 1920, 1080, 16384, {9000, 2000}, "wide but not twice as high: kept"},
        {16385, 1, 1920, 1080, 16384, {16384, 1}, "one pixel over the texture limit"},
        {100000, 5000, 1920, 1080, 16384, {16384, 819}, "covering would still pass the limit"},
        {20000, 300, 1920, 1080, 8192, {8192, 123}, "older card's limit"},
        {300, 20000, 1920, 1080, 8192, {123, 8192}, "standing"},
        {100000, 2, 1920, 1080, 16384, {16384, 1}, "never below 1 pixel"},
        {8000, 8000, 0, 0, 16384, {8000, 8000}, "no screen"},
        {20000, 20000, 0, 0, 0, {20000, 20000}, "no screen, no GL"},
        {8000, 8000, 1080, 1920, 0, {1920, 1920}, "portrait screen: height meets it"},
    };
    for (const Case& c : cases) {
        ofImageSize kept = ofImageSizeOnLoad(c.w, c.h, c.screenW, c.screenH, c.maxTexture);
        EXPECT_EQ(kept.width, c.kept.width) << c.what;
        EXPECT_EQ(kept.height, c.kept.height) << c.what;
    }
}

// Real files on a screen of 40x30 that only the null window has; no GL, so no texture limit.
class ImageLoadingOnAScreen : public ImageLoading {
protected:
    void SetUp() override {
        screen.screenWidth = 40;
        screen.screenHeight = 30;
        ofSetCurrentWindow(&screen);
    }
    // The window is registered by address and is a member of the fixture, so it has to be
    // unregistered before the fixture is destroyed.
    void TearDown() override { ofSetCurrentWindow(nullptr); }
    ofAppNullWindow screen;
};

TEST_F(ImageLoadingOnAScreen, PicturesFarLargerThanTheScreenAreScaledToCoverItQuietly) {
    // Left half red, right half blue, so the scaled picture can be checked for its content.
    convert("-size 41x61 xc:red -size 40x61 xc:blue +append -define png:color-type=2 cover.png");
    convert("cover.png -quality 95 cover.jpg");
    // 800x300 needs only 1/10 to cover the height of 30, hence 80x30.
    convert("-size 400x300 xc:red -size 400x300 xc:blue +append -quality 95 eighth.jpg");
    convert("-size 81x61 xc:gray50 -define png:bit-depth=8 -define png:color-type=0 grey.png");
    // The PNG32 prefix forces an alpha channel into the file, so the 32-bit layout goes through
    // scaling too.
    convert("-size 81x61 xc:'rgba(255,0,0,0.5)' PNG32:alpha.png");
    convert("-size 80x61 xc:red twice.png");
    struct Case { const char* file; int w, h, bpp; };
    const Case cases[] = {
        {"cover.png", 40, 30, 24},
        {"cover.jpg", 40, 30, 24},
        {"eighth.jpg", 80, 30, 24},   // decoded at 1/8 (100x37) and scaled from there
        {"grey.png", 40, 30, 8},
        {"alpha.png", 40, 30, 32},
        {"twice.png", 80, 61, 24},    // not more than twice as wide: kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ofImage image;
        testing::internal::CaptureStdout();
        ASSERT_TRUE(image.loadImage(path(c.file)));
        // Shrinking a picture is normal work and must not be logged.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(image.width, c.w);
        EXPECT_EQ(image.height, c.h);
        EXPECT_EQ(image.bpp, c.bpp);
    }
    ofImage halves;
    ASSERT_TRUE(halves.loadImage(path("eighth.jpg")));
    const unsigned char* p = halves.getPixels();
    // Finds a pixel in packed 24-bit rows: y full rows of the width, then x pixels, three bytes
    // each.
    auto pixel = [&](int x, int y) {
        const unsigned char* q = p + (y * halves.width + x) * 3;
        return Pixels{q[0], q[1], q[2]};
    };
    // Columns 5 and 74 mirror each other in a picture 80 wide and lie far from the colour edge at
    // 40. Checking the top, middle and bottom rows would reveal lines left unfilled. The tolerance
    // of 12 is for JPEG loss.
    for (int y : {0, 15, 29}) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(pixel(5, y)[c], (Pixels{255, 0, 0})[c], 12) << y;
            EXPECT_NEAR(pixel(74, y)[c], (Pixels{0, 0, 255})[c], 12) << y;
        }
    }
}

TEST_F(ImageLoading, ResizeScalesEveryLayoutAndKeepsItsContent) {
    // 32x4, left half one colour, right half another, in each layout.
    struct Case { int type; int bpp; Pixels left, right; };
    const Case cases[] = {
        {OF_IMAGE_COLOR, 24, {255, 0, 0}, {0, 0, 255}},
        {OF_IMAGE_GRAYSCALE, 8, {10}, {200}},
        {OF_IMAGE_COLOR_ALPHA, 32, {255, 0, 0, 128}, {0, 0, 255, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bpp);
        const int bytes = c.bpp / 8;
        std::vector<unsigned char> halves;
        for (int i = 0; i < 32 * 4; ++i) {
            // The column is i % 32, so in each of the four rows columns 0 to 15 are left and 16 to
            // 31 right.
            const Pixels& colour = i % 32 < 16 ? c.left : c.right;
            halves.insert(halves.end(), colour.begin(), colour.end());
        }
        // One size shrinks, one doubles and one divides neither side evenly. Each starts from a
        // new image, so no error carries over from an earlier resize.
        for (ofImageSize size : {ofImageSize{4, 1}, ofImageSize{64, 8}, ofImageSize{7, 3}}) {
            ofImage image;
            image.setFromPixels(halves.data(), 32, 4, c.type);
            image.resize(size.width, size.height);
            ASSERT_EQ(image.width, size.width);
            ASSERT_EQ(image.height, size.height);
            EXPECT_EQ(image.bpp, c.bpp);
            EXPECT_EQ(image.type, c.type);
            const unsigned char* p = image.getPixels();
            // The last pixel, in the right half, as the first is in the left. At 4x1 it is pixel
            // 3. Both corners keep away from the blended middle, so a tolerance of 3 is enough.
            const unsigned char* bottomRight = p + (size.height * size.width - 1) * bytes;
            for (int i = 0; i < bytes; ++i) {
                EXPECT_NEAR(p[i], c.left[i], 3) << size.width;
                EXPECT_NEAR(bottomRight[i], c.right[i], 3) << size.width;
            }
        }
    }
    const unsigned char rgb[] = {1, 2, 3, 4, 5, 6};
    ofImage empty;
    // Resizing an image without pixels does nothing and must not allocate any.
    empty.resize(10, 10);
    EXPECT_FALSE(empty.isAllocated());
    ofImage image;
    image.setFromPixels(rgb, 2, 1, OF_IMAGE_COLOR);
    // A zero side is refused and the picture stays as it was, both in size and content.
    image.resize(0, 5);
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(pixelsOf(image), (Pixels{1, 2, 3, 4, 5, 6}));
}

TEST_F(ImageLoading, MovingTakesThePictureAndLeavesTheSourceEmpty) {
    ofImage original;
    ASSERT_TRUE(original.loadImage(path("colour24.png")));
    ofImage moved(std::move(original));
    EXPECT_EQ(pixelsOf(moved), colourRgb);
    // Reading the source after the move is intended: an image promises to be empty then, which is
    // more than C++ asks of moved objects.
    EXPECT_FALSE(original.isAllocated());
    ofImage assigned;
    assigned = std::move(moved);
    EXPECT_EQ(pixelsOf(assigned), colourRgb);
    EXPECT_FALSE(moved.isAllocated());
}

// Whether a picture is opaque decides whether it is drawn blended and whether the picture under
// it is drawn at all: it must be known however the picture was made.
TEST_F(ImageLoading, OpacityIsKnownAfterLoadingAndResizing) {
    struct Case {
        const char* file;
        bool opaque;
    };
    // One pixel of alpha 153 among six is enough to make colour32.png not opaque. Layouts without
    // alpha count as opaque.
    for (const Case& c : {Case{"grey8.png", true}, Case{"palette8.png", true}, Case{"colour24.png", true},
                          Case{"big.jpg", true}, Case{"colour32.png", false}}) {
        SCOPED_TRACE(c.file);
        ofImage image;
        ASSERT_TRUE(image.loadImage(path(c.file)));
        EXPECT_EQ(image.isOpaque(), c.opaque);
        // Resizing replaces the pixels, so the opacity has to be carried over or worked out again.
        // Doubling turns 3x2 into 6x4.
        image.resize(image.width * 2, image.height * 2);
        EXPECT_EQ(image.isOpaque(), c.opaque);
    }
}

// Pictures reach the scene's lists by copies and moves.
TEST(ImageOpacity, TravelsWithThePictureThroughCopiesAndMoves) {
    const unsigned char opaquePixel[] = {9, 8, 7, 255}, seeThroughPixel[] = {9, 8, 7, 128};
    for (const unsigned char* pixel : {opaquePixel, seeThroughPixel}) {
        ofImage source;
        source.setFromPixels(pixel, 1, 1, OF_IMAGE_COLOR_ALPHA);
        // With a single pixel, the alpha byte alone decides: 255 is opaque and 128 is not.
        bool expected = pixel[3] == 255;
        SCOPED_TRACE(expected ? "opaque" : "see-through");
        ASSERT_EQ(source.isOpaque(), expected);
        ofImage copied(source);
        EXPECT_EQ(copied.isOpaque(), expected);
        ofImage copyAssigned;
        copyAssigned = source;
        EXPECT_EQ(copyAssigned.isOpaque(), expected);
        ofImage moved(std::move(copied));
        EXPECT_EQ(moved.isOpaque(), expected);
        // An emptied image does not count as opaque, so the flag must be reset along with the
        // pixels.
        EXPECT_FALSE(copied.isOpaque());
        ofImage moveAssigned;
        moveAssigned = std::move(moved);
        EXPECT_EQ(moveAssigned.isOpaque(), expected);
        std::vector<ofImage> list;
        list.push_back(std::move(moveAssigned));
        list.emplace_back();   // grows the list: the first picture moves again
        list.emplace_back();
        EXPECT_EQ(list.front().isOpaque(), expected);
    }
}
}  // namespace
