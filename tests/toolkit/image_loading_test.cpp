// Pictures of every layout, and broken files, loaded from real files made with ImageMagick.
// No GL context here: only the pixels are checked.

#include "ofImage.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
fs::path folder;

void write(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

void convert(const std::string& arguments) {
    std::string command = "cd '" + folder.string() + "' && convert " + arguments;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// 16 bits per pixel, 5-6-5 with explicit masks (ImageMagick writes no masks for these).
void writeBmp565(const fs::path& path) {
    const unsigned short rows[2][3] = {{0xFFFF, 0x0000, 0x8410}, {0xF800, 0x07E0, 0x001F}};  // bottom row first
    std::string bytes;
    auto put = [&](unsigned value, int size) {
        for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    const int stride = 8, offset = 14 + 40 + 12;
    bytes += "BM";
    put(offset + stride * 2, 4); put(0, 4); put(offset, 4);
    put(40, 4); put(3, 4); put(2, 4); put(1, 2); put(16, 2); put(3, 4);  // BI_BITFIELDS
    put(stride * 2, 4); put(2835, 4); put(2835, 4); put(0, 4); put(0, 4);
    put(0xF800, 4); put(0x07E0, 4); put(0x001F, 4);
    for (const auto& row : rows) {
        for (unsigned short pixel : row) put(pixel, 2);
        put(0, 2);
    }
    write(path, bytes);
}

void truncateTo(const fs::path& from, const fs::path& to, double fraction) {
    std::ifstream in(from, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    write(to, bytes.substr(0, static_cast<size_t>(bytes.size() * fraction)));
}

class ImageLoading : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = fs::temp_directory_path() / ("images-" + std::to_string(getpid()));
        fs::create_directories(folder / "folder.png");
        // 3 by 2: red green blue / white black grey, in 8 and 16 bits per channel.
        write(folder / "c.ppm", "P3 3 2 255\n255 0 0 0 255 0 0 0 255\n255 255 255 0 0 0 128 128 128\n");
        write(folder / "c16.ppm", "P3 3 2 65535\n65535 0 0 0 65535 0 0 0 65535\n"
                                  "65535 65535 65535 0 0 0 32896 32896 32896\n");
        write(folder / "g.pgm", "P2 3 2 255\n0 128 255\n10 20 30\n");
        write(folder / "g16.pgm", "P2 3 2 65535\n0 32896 65535\n2570 5140 7710\n");
        convert("g.pgm -define png:bit-depth=8 -define png:color-type=0 grey8.png");
        convert("c.ppm -define png:bit-depth=8 -define png:color-type=3 palette8.png");
        convert("c.ppm -define png:bit-depth=8 -define png:color-type=2 colour24.png");
        convert("c.ppm -alpha set -channel A -fx 'i+j==0?0.6:1' +channel -define png:bit-depth=8 "
                "-define png:color-type=6 colour32.png");
        convert("c16.ppm -define png:bit-depth=16 -define png:color-type=2 colour48.png");
        writeBmp565(folder / "colour16.bmp");
        convert("g16.pgm -define png:bit-depth=16 -define png:color-type=0 grey16.png");
        fs::copy_file(folder / "colour24.png", folder / "png-named.jpg");
        // Broken files.
        write(folder / "empty.png", "");
        write(folder / "text.png", "this is not a picture\n");
        convert("-size 256x256 plasma:fractal -seed 3 big.png");
        convert("big.png -quality 90 big.jpg");
        truncateTo(folder / "big.png", folder / "truncated.png", 0.5);
        truncateTo(folder / "big.jpg", folder / "truncated.jpg", 0.6);
    }
    static void TearDownTestSuite() { fs::remove_all(folder); }

    static std::string path(const std::string& name) { return (folder / name).string(); }
};

using Pixels = std::vector<int>;

Pixels pixelsOf(const ofImage& image) {
    int bytes = image.bpp / 8;
    const unsigned char* p = image.getPixels();
    return Pixels(p, p + image.width * image.height * bytes);
}

const Pixels colourRgb{255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 128, 128, 128};

TEST_F(ImageLoading, EveryLayoutEndsAsGreyColourOrColourWithAlpha) {
    struct Case { const char* file; int bpp; int type; Pixels pixels; };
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
    EXPECT_EQ(Pixels(p.begin(), p.begin() + 15), Pixels(colourRgb.begin(), colourRgb.begin() + 15));
    for (int i = 15; i < 18; ++i) EXPECT_NEAR(p[i], 128, 5);
}

TEST_F(ImageLoading, BrokenFilesFailQuietlyAndLeaveTheImageEmpty) {
    for (const char* file : {"empty.png", "text.png", "folder.png", "truncated.png", "truncated.jpg", "missing.png"}) {
        ofImage image;
        ASSERT_TRUE(image.loadImage(path("colour24.png")));   // a previous picture goes too
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(image.loadImage(path(file))) << file;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << file;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << file;
        EXPECT_EQ(image.width, 0) << file;
        EXPECT_EQ(image.height, 0) << file;
        EXPECT_FALSE(image.isAllocated()) << file;
    }
}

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
    original.getPixels()[0] = 7;
    EXPECT_EQ(copy.getPixels()[0], 255);
    original.clear();
    EXPECT_EQ(pixelsOf(copy), colourRgb);
}
}  // namespace
