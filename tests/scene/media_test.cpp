/*
 * Loads pictures and sounds from temporary folders and from the shipped data/, then checks what
 * was kept, what was printed and what is drawn. Most tests write files through DataFolder, run a
 * loader while standard output is captured, and compare the text exactly, so the wording and order
 * of messages are part of what is tested. The drawing tests start a cleared frame, draw into it
 * and read single pixels back. They share the one window that main opens before running the tests,
 * because loading a picture also uploads its texture.
 */
#include "BackgroundFader.h"
#include "DataFolder.h"
#include "MediaLibrary.h"
#include "ofAppGlutWindow.h"
#include "ofGraphics.h"
#include "ofGraphicsSetup.h"
#include "ofMain.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Side of the square window in pixels. The sample points in the drawing tests, such as (4, 32) and
// (60, 32), are chosen for this size.
constexpr int kWindowSize = 64;

struct Entry {
    const char* name;
    int width, height, bpp;
};

// One folder holding every kind of trouble beside two good pictures. Listing is by name, so
// the letters fix the order.
void writeTroubledPictureFolder(const std::string& folder) {
    DataFolder::makeFolder(folder);
    DataFolder::writeRgb(folder + "/a_red_blue.ppm", 2, 1, {255, 0, 0, 0, 0, 255});
    // Samples whose high bytes differ, 0x80 and 0xff, so the reduction to 8 bits can be checked
    // pixel by pixel.
    DataFolder::writeGrey16(folder + "/b_deep.pgm", 2, 1, {0x8000, 0xff00});
    DataFolder::writeText(folder + "/c_empty.png", "");
    DataFolder::writeText(folder + "/d_notes.txt", "not a picture\n");
    // A folder among the files, with a good picture inside: the folder is reported as no picture
    // and what it holds is not loaded.
    DataFolder::makeFolder(folder + "/e_more");
    DataFolder::writeRgb(folder + "/e_more/inside.ppm", 1, 1, {1, 2, 3});
    DataFolder::writeRgb(folder + "/f_green.ppm", 1, 1, {0, 255, 0});
    // Names starting with a dot are left out of the listing, so this good picture is neither
    // loaded nor reported.
    DataFolder::writeRgb(folder + "/.hidden.ppm", 1, 1, {9, 9, 9});
}

// What must remain of the folder above, in listing order; the tests compare by position, so a new
// good picture needs its row at the right place.
const Entry kTroubledPictures[] = {
    {"a_red_blue.ppm", 2, 1, 24},
    {"b_deep.pgm", 2, 1, 24},   // 16-bit grey comes in as 24-bit colour
    {"f_green.ppm", 1, 1, 24},
};
// Each name the listing must return, good or not, in order. Its length is checked against
// numFiles() and its order sets the expected debug output.
const char* const kTroubledNames[] = {"a_red_blue.ppm", "b_deep.pgm", "c_empty.png", "d_notes.txt", "e_more",
                                      "f_green.ppm"};

// The one line for each file of the troubled folder that is no picture.
std::string failureLine(const std::string& folder, const std::string& name) {
    // These reasons are matched to the names written above; another kind of broken file needs its
    // own branch unless it counts as "not a picture".
    const char* reason = name == "c_empty.png" ? "an empty file" : name == "e_more" ? "a folder" : "not a picture";
    return "OF_ERROR: ofImage: Could not load image file data/" + folder + "/" + name + " (" + reason + ")\n";
}

// Each file that is no picture is named in one line and left out: an empty entry would show
// as a plain grey background and count towards the crossfader's two.
TEST(MediaPictures, OnlyPicturesThatLoadAreKeptInOrderAndEachOtherFileIsNamed) {
    DataFolder data;
    writeTroubledPictureFolder("data/bgs");
    ofxDirList dirList;
    std::vector<ofImage> pictures;

    testing::internal::CaptureStdout();
    // With the debug flag off, only the failures are printed.
    loadPictures(dirList, "bgs", pictures, false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              failureLine("bgs", "c_empty.png") + failureLine("bgs", "d_notes.txt") + failureLine("bgs", "e_more"));

    // The listing keeps all six names while three pictures remain, so positions differ between the
    // two: f_green.ppm is listed at 5 but is pictures[2].
    ASSERT_EQ(dirList.numFiles(), static_cast<int>(std::size(kTroubledNames)));
    ASSERT_EQ(pictures.size(), std::size(kTroubledPictures));
    for (size_t i = 0; i < pictures.size(); ++i) {
        SCOPED_TRACE(kTroubledPictures[i].name);
        EXPECT_EQ(pictures[i].width, kTroubledPictures[i].width);
        EXPECT_EQ(pictures[i].height, kTroubledPictures[i].height);
        EXPECT_EQ(pictures[i].bpp, kTroubledPictures[i].bpp);
    }
    const unsigned char* redBlue = pictures[0].getPixels();
    // Two pixels of three bytes, in the order red, green, blue.
    EXPECT_EQ(std::vector<int>(redBlue, redBlue + 6), (std::vector<int>{255, 0, 0, 0, 0, 255}));
    const unsigned char* deep = pictures[1].getPixels();   // the high byte of each sample
    EXPECT_EQ(std::vector<int>(deep, deep + 6), (std::vector<int>{0x80, 0x80, 0x80, 0xff, 0xff, 0xff}));
    EXPECT_EQ(pictures[1].type, OF_IMAGE_COLOR);
}

TEST(MediaPictures, DebugReportsEveryEntryLoadedOrNot) {
    DataFolder data;
    writeTroubledPictureFolder("data/flakes");
    ofxDirList dirList;
    std::vector<ofImage> pictures;
    testing::internal::CaptureStdout();
    loadPictures(dirList, "flakes", pictures, true);
    std::string expected;
    for (std::string name : kTroubledNames) {
        bool picture = std::any_of(std::begin(kTroubledPictures), std::end(kTroubledPictures),
                                   [&](const Entry& e) { return name == e.name; });
        // For a file that is no picture the error comes first and the debug line follows it, so
        // the debug line tells that the entry was handled, not that a picture was kept.
        if (!picture) expected += failureLine("flakes", name);
        expected += "data/flakes/" + name + " loaded\n";
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
    // The debug flag changes the output, not which pictures are kept.
    EXPECT_EQ(pictures.size(), std::size(kTroubledPictures));
}

TEST(MediaPictures, MissingEmptyAndDotOnlyFoldersGiveNoEntries) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture anything. Each runs
        // after its case's DataFolder is set up.
        void (*make)();
        const char* output;
    };
    const Case cases[] = {
        {"missing", [] {}, "OF_ERROR: ofxDirList - error opening directory data/bgs/: No such file or directory\n"},
        {"empty", [] { DataFolder::makeFolder("data/bgs"); }, ""},
        {"dot names only", [] {
             // Neither a dot folder nor a dot file may be listed, so the folder counts as empty.
             DataFolder::makeFolder("data/bgs/.cache");
             DataFolder::writeRgb("data/bgs/.hidden.ppm", 1, 1, {1, 2, 3});
         }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataFolder data;
        c.make();
        ofxDirList dirList;
        std::vector<ofImage> pictures;
        testing::internal::CaptureStdout();
        // Debug is on so that any entry handled would print a line; an empty output then shows
        // that there was none.
        loadPictures(dirList, "bgs", pictures, true);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output);
        EXPECT_TRUE(pictures.empty());
    }
}

// Unlike pictures, a sound that fails to load keeps its place in the list, so positions in the
// list and in the folder listing stay the same.
TEST(MediaSounds, BrokenFilesKeepASilentPlayerInTheirPlace) {
    DataFolder data;
    DataFolder::makeFolder("data/sfx");
    DataFolder::writeWav("data/sfx/a_good.wav", std::vector<int16_t>(4410, 1000));
    DataFolder::writeText("data/sfx/b_broken.wav", "RIFF and nothing else");
    DataFolder::writeText("data/sfx/c_empty.wav", "");
    DataFolder::writeWav("data/sfx/d_good.wav", std::vector<int16_t>(4410, -1000));
    DataFolder::writeWav("data/sfx/.hidden.wav", std::vector<int16_t>(10, 0));
    ofxDirList dirList;
    std::vector<ofSoundPlayer*> sounds;

    testing::internal::CaptureStdout();
    loadSounds(dirList, "sfx", sounds, true);
    // The broken files get their error line and then the debug line, in their place among the good
    // ones.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "data/sfx/a_good.wav loaded\n"
              "OF_ERROR: ofSoundPlayer: Could not load sound file data/sfx/b_broken.wav\n"
              "data/sfx/b_broken.wav loaded\n"
              "OF_ERROR: ofSoundPlayer: Could not load sound file data/sfx/c_empty.wav\n"
              "data/sfx/c_empty.wav loaded\n"
              "data/sfx/d_good.wav loaded\n");

    ASSERT_EQ(sounds.size(), 4u);
    // In listing order: a_good, b_broken, c_empty, d_good.
    const bool loaded[] = {true, false, false, true};
    for (size_t i = 0; i < sounds.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sounds[i]->bLoadedOk, loaded[i]);
        // The settings are checked on the broken players too, since a caller handles them like the
        // others.
        EXPECT_TRUE(sounds[i]->bMultiPlay);
        EXPECT_FALSE(sounds[i]->isStreaming);
        EXPECT_FLOAT_EQ(sounds[i]->volume, 0.2f);
        EXPECT_FLOAT_EQ(sounds[i]->pan, 0.5f);
    }

    // An impact sets the speed, then starts a voice that does not cut off the previous one.
    playImpact(*sounds[0], 1.5f);
    EXPECT_FLOAT_EQ(sounds[0]->speed, 1.5f);
    EXPECT_TRUE(sounds[0]->getIsPlaying());
    playImpact(*sounds[1], 2.0f);   // the broken one stays silent
    EXPECT_FALSE(sounds[1]->getIsPlaying());
    // The list holds plain pointers and does not free them; the caller has to.
    for (ofSoundPlayer* sound : sounds) delete sound;
}

// One ofxDirList serves the three folders in turn. The order of the printed lines shows the order
// of loading, and the missing first folder must not stop the other two.
TEST(MediaScene, LoadsBackgroundsFlakesThenSoundsAndCarriesOnPastAMissingFolder) {
    DataFolder data;
    DataFolder::makeFolder("data/flakes");
    DataFolder::writeRgb("data/flakes/one.ppm", 1, 1, {255, 255, 255});
    DataFolder::makeFolder("data/sfx");
    DataFolder::writeWav("data/sfx/ding.wav", std::vector<int16_t>(100, 0));
    ofxDirList dirList;
    std::vector<ofImage> backgrounds, flakes;
    std::vector<ofSoundPlayer*> sounds;

    testing::internal::CaptureStdout();
    loadSceneMedia(dirList, backgrounds, flakes, sounds, true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "OF_ERROR: ofxDirList - error opening directory data/bgs/: No such file or directory\n"
              "data/flakes/one.ppm loaded\n"
              "data/sfx/ding.wav loaded\n");
    EXPECT_TRUE(backgrounds.empty());
    ASSERT_EQ(flakes.size(), 1u);
    EXPECT_EQ(flakes[0].width, 1);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_TRUE(sounds[0]->bLoadedOk);
    ASSERT_EQ(dirList.numFiles(), 1);   // the last listing stays
    EXPECT_EQ(dirList.getPath(0), "data/sfx/ding.wav");
    for (ofSoundPlayer* sound : sounds) delete sound;
}

// Drawing, read back from the frame being drawn.
std::array<int, 3> pixelAt(int x, int y) {
    // Takes y counted from the top, as the drawing calls do, while glReadPixels counts rows from
    // the bottom: y = 0 reads row 63 and y = 32 reads row 31.
    unsigned char rgb[3];
    // Nothing has been swapped to the screen yet, so the drawing is still in the back buffer.
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, kWindowSize - 1 - y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    return {rgb[0], rgb[1], rgb[2]};
}

// Begins each drawing check on black, so what an earlier draw left cannot pass for the result and
// blended values can be worked out from 0. Blending has to be on for the fader's opacity and for
// pictures with alpha.
void startFrame() {
    ofBackground(0, 0, 0);
    ofClearFrame(kWindowSize, kWindowSize);
    ofSetupScreen(kWindowSize, kWindowSize);
    ofEnableAlphaBlending();
}

TEST(MediaDrawing, EveryLoadedPictureKeepsItsOwnTexture) {
    DataFolder data;
    DataFolder::makeFolder("data/bgs");
    DataFolder::writeRgb("data/bgs/a.ppm", 2, 1, {255, 0, 0, 0, 0, 255});
    DataFolder::writeRgb("data/bgs/b.ppm", 1, 1, {0, 255, 0});
    DataFolder::writeRgb("data/bgs/c.ppm", 1, 1, {255, 255, 255});
    ofxDirList dirList;
    std::vector<ofImage> pictures;
    loadPictures(dirList, "bgs", pictures, false);   // the list grows and moves its entries
    ASSERT_EQ(pictures.size(), 3u);

    startFrame();
    ofSetColor(255, 255, 255);
    // Two pixels stretched over 64 have their centres at x = 16 and x = 48. The samples at 4 and
    // 60 lie outside these, where smoothing between the two colours does not reach.
    pictures[0].draw(0, 0, kWindowSize, kWindowSize);
    EXPECT_EQ(pixelAt(4, 32), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(pixelAt(60, 32), (std::array<int, 3>{0, 0, 255}));
    // Covers the top left quarter, so (8, 8) must now show the second picture's green instead of
    // the red drawn before.
    pictures[1].draw(0, 0, kWindowSize / 2, kWindowSize / 2);
    EXPECT_EQ(pixelAt(8, 8), (std::array<int, 3>{0, 255, 0}));
}

TEST(MediaDrawing, FaderDrawsTheNextPictureOverTheCurrentOneAtItsOpacity) {
    DataFolder data;
    DataFolder::makeFolder("data/bgs");
    DataFolder::writeRgb("data/bgs/a.ppm", 1, 1, {255, 0, 0});
    DataFolder::writeRgb("data/bgs/b.ppm", 1, 1, {0, 0, 255});
    ofxDirList dirList;
    std::vector<ofImage> pictures;
    loadPictures(dirList, "bgs", pictures, false);
    // The fader keeps pointers to entries of the list, so the list has to be complete before the
    // fader is built.
    BackgroundFader fader(&pictures, 30000);

    startFrame();
    fader.draw();   // settled on the second picture
    EXPECT_EQ(pixelAt(32, 32), (std::array<int, 3>{0, 0, 255}));

    // Opacity 102 / 255 is 0.4, so the blue arrives as 0.4 * 255 = 102 and the red underneath
    // keeps 0.6 * 255 = 153.
    fader.fadeAlpha = 102.9f;   // drawn with opacity 102 of 255
    // Cleared again, or the blue from the first draw would still be in the frame.
    startFrame();
    fader.draw();
    std::array<int, 3> blended = pixelAt(32, 32);
    EXPECT_NEAR(blended[0], 153, 1);
    EXPECT_EQ(blended[1], 0);
    EXPECT_NEAR(blended[2], 102, 1);
}

// Settled on a picture with transparent parts (or on an empty entry, which the loader never
// keeps but a caller might), the current picture still shows through it.
TEST(MediaDrawing, FaderShowsTheCurrentPictureThroughATransparentOrEmptyNextOne) {
    DataFolder data;
    DataFolder::makeFolder("data/bgs");
    DataFolder::writeRgb("data/bgs/a.ppm", 1, 1, {255, 0, 0});
    // Written with ImageMagick's convert, which must be installed. PNG32 forces four channels, so
    // the alpha of 0.4 is stored in the file.
    ASSERT_EQ(std::system("convert -size 1x1 xc:'rgba(0,0,255,0.4)' PNG32:data/bgs/b.png"), 0);
    ofxDirList dirList;
    std::vector<ofImage> pictures;
    loadPictures(dirList, "bgs", pictures, false);
    // Added before the fader is built, because growing the vector may move its entries and leave
    // the fader's pointers dangling.
    pictures.emplace_back();
    ASSERT_EQ(pictures.size(), 3u);
    BackgroundFader fader(&pictures, 30000);

    startFrame();
    fader.draw();   // settled on the half-transparent blue over red
    std::array<int, 3> seen = pixelAt(32, 32);
    // Fully faded in, the picture's own alpha of 0.4 still applies: 0.6 * 255 = 153 red shows
    // through and 0.4 * 255 = 102 blue lies on top.
    EXPECT_NEAR(seen[0], 153, 2);
    EXPECT_NEAR(seen[2], 102, 2);

    // Set by hand to reach this pair without switching. The red picture is now in neither role, so
    // the half-transparent blue lies on black: red 0, blue 102.
    fader.currentImage = &pictures[1];
    fader.nextImage = &pictures[2];   // the empty entry draws nothing
    startFrame();
    fader.draw();
    seen = pixelAt(32, 32);
    EXPECT_NEAR(seen[0], 0, 2);
    EXPECT_NEAR(seen[2], 102, 2);
}

// A picture wider than the GL's largest texture would draw as a white rectangle; one far
// larger than the screen costs memory and start-up time for nothing. Both are scaled on load,
// the first with a line, and both still draw their own colours.
TEST(MediaPictures, PicturesBeyondTheTextureLimitOrFarBeyondTheScreenAreScaledDownOnLoad) {
    // The limits come from the running GL and the screen, so the pictures below are sized from
    // them and the test fits different machines. A zero would make those sizes meaningless.
    const int maxTexture = ofGetMaxTextureSize();
    const int screenWidth = ofGetScreenWidth(), screenHeight = ofGetScreenHeight();
    ASSERT_GT(maxTexture, 0);
    ASSERT_GT(screenWidth, 0);
    ASSERT_GT(screenHeight, 0);
    DataFolder data;
    DataFolder::makeFolder("data/bgs");
    // Left half red, right half blue. ImageMagick refuses pictures over 16000 pixels wide, so
    // the wide one is written by hand.
    std::vector<uint8_t> wide;
    // The loop includes maxTexture itself, so the row is one pixel wider than the limit: for 16384
    // it has 16385 pixels, the first 8192 of them red.
    for (int x = 0; x <= maxTexture; ++x) {
        const bool left = x < (maxTexture + 1) / 2;
        wide.insert(wide.end(), {uint8_t(left ? 255 : 0), 0, uint8_t(left ? 0 : 255)});
    }
    DataFolder::writeRgb("data/bgs/a_wide.ppm", maxTexture + 1, 1, wide);
    // Size of one half. Joined side by side, the halves make a picture two pixels more than twice
    // the screen each way: for a 1920 x 1080 screen, 3842 x 2162.
    const std::string halves = std::to_string(screenWidth + 1) + "x" + std::to_string(2 * screenHeight + 2);
    const std::string photo = "convert -size " + halves + " xc:red -size " + halves +
                              " xc:blue +append -quality 95 data/bgs/b_photo.jpg";
    ASSERT_EQ(std::system(photo.c_str()), 0) << photo;
    ofxDirList dirList;
    std::vector<ofImage> pictures;
    testing::internal::CaptureStdout();
    loadPictures(dirList, "bgs", pictures, false);
    const std::string max = std::to_string(maxTexture);
    // The exact match also shows that the photo is scaled without a line.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "OF_WARNING: ofImage: data/bgs/a_wide.ppm is " + std::to_string(maxTexture + 1) +
                  "x1, larger than the largest texture (" + max + "); scaled down to " + max + "x1\n");
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(pictures[0].width, maxTexture);
    EXPECT_EQ(pictures[0].height, 1);
    EXPECT_EQ(pictures[1].width, screenWidth);   // covers the screen, aspect ratio kept
    // Scaling by width leaves a fraction over in height: 2162 * 1920 / 3842 is about 1080.4, so
    // both 1080 and 1081 are accepted.
    EXPECT_GE(pictures[1].height, screenHeight);
    EXPECT_LE(pictures[1].height, screenHeight + 1);

    for (ofImage& picture : pictures) {
        SCOPED_TRACE(picture.width);
        startFrame();
        ofSetColor(255, 255, 255);
        // A picture without a usable texture would come out white, and then both sample points
        // would fail.
        picture.draw(0, 0, kWindowSize, kWindowSize);
        std::array<int, 3> left = pixelAt(4, 32), right = pixelAt(60, 32);
        for (int c = 0; c < 3; ++c) {   // JPEG comes within a few levels
            EXPECT_NEAR(left[c], c == 0 ? 255 : 0, 6);
            EXPECT_NEAR(right[c], c == 2 ? 255 : 0, 6);
        }
    }
}

// The media that ship in data/ make a complete scene on their own.
TEST(DefaultMedia, ShipEnoughPicturesAndShortSoundsThatAllLoad) {
    // Media paths are relative to the working folder, so the test moves to the source folder and
    // goes back at its end; the sound files are opened by such paths below.
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(SNOWSCENE_SOURCE_DIR);
    ofxDirList dirList;
    std::vector<ofImage> backgrounds, flakes;
    std::vector<ofSoundPlayer*> sounds;
    testing::internal::CaptureStdout();
    loadSceneMedia(dirList, backgrounds, flakes, sounds, false);
    // With debug off, silence means that no shipped file failed to load and none was reported as
    // too large.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    EXPECT_GE(backgrounds.size(), 4u);
    for (const ofImage& picture : backgrounds) {
        EXPECT_GE(picture.width, 1920);
        EXPECT_GE(picture.height, 1080);
    }
    EXPECT_GE(flakes.size(), 6u);
    for (ofImage& flake : flakes) {
        // An assertion that stops the test, because the offsets below count four bytes per pixel
        // and would be wrong for a picture without alpha.
        ASSERT_EQ(flake.type, OF_IMAGE_COLOR_ALPHA);
        const unsigned char* p = flake.getPixels();
        int w = flake.width, h = flake.height;
        EXPECT_EQ(p[3], 0) << "transparent corner";
        // Alpha of the last pixel, the bottom right corner. For a 2 x 2 picture the offset is (1 *
        // 2 + 1) * 4 + 3 = 15, the last byte.
        EXPECT_EQ(p[((h - 1) * w + w - 1) * 4 + 3], 0);
        EXPECT_GT(p[((h / 2) * w + w / 2) * 4 + 3], 200) << "solid centre";
    }
    EXPECT_GE(sounds.size(), 4u);
    for (int i = 0; i < static_cast<int>(sounds.size()); ++i) {
        // Sounds are loaded last, so the listing still names their folder, and as broken files
        // keep their place, entry i is the file of sounds[i].
        SCOPED_TRACE(dirList.getPath(i));
        EXPECT_TRUE(sounds[i]->bLoadedOk);
        // 44.1 kHz, 16-bit, mono, under half a second: read from the canonical WAV header.
        std::ifstream file(dirList.getPath(i), std::ios::binary);
        // Zeroed first, so a file shorter than the header gives zeros that fail the checks below
        // instead of leftover memory.
        unsigned char header[44] = {};
        file.read(reinterpret_cast<char*>(header), sizeof header);
        // WAV numbers are stored low byte first: the bytes 0x44 0xAC give 0xAC44, which is 44100.
        auto u16 = [&](int at) { return header[at] | header[at + 1] << 8; };
        auto u32 = [&](int at) { return static_cast<unsigned>(u16(at) | u16(at + 2) << 16); };
        EXPECT_EQ(u16(22), 1);   // channels
        EXPECT_EQ(u32(24), 44100u);
        EXPECT_EQ(u16(34), 16);
        // Bytes of sample data, two to a sample, over the rate: 44100 bytes are 22050 samples or
        // exactly 0.5 s, which is already too long.
        EXPECT_LT(u32(40) / 2.0 / 44100, 0.5);
    }
    for (ofSoundPlayer* sound : sounds) delete sound;
    std::filesystem::current_path(previous);
}

}  // namespace

int main(int argc, char** argv) {
    // Takes the test options out of the arguments first, so the list flag can be asked for on the
    // next line.
    testing::InitGoogleTest(&argc, argv);
    if (testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();   // listing needs no display
    // Has to be set before OpenAL opens its device; the 1 replaces a value the caller's
    // environment may hold.
    setenv("ALSOFT_DRIVERS", "null", 1);   // real OpenAL mixing, no sound card needed
    ofAppGlutWindow window;                // pictures upload their textures into its context
    // The GL context must exist before the first test, as the tests load pictures and ask for the
    // texture limit without opening a window of their own.
    ofSetupOpenGL(&window, kWindowSize, kWindowSize, OF_WINDOW);
    // Kept in a variable so that the sound system is shut down after the last test and the process
    // still returns the tests' result.
    int result = RUN_ALL_TESTS();
    ofSoundShutdown();
    return result;
}
