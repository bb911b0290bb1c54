#include "BackgroundFader.h"
#include "MediaLibrary.h"
#include "ofUtils.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// A period of -1 makes every update switch (elapsed time never falls behind lastSwitch);
// INT_MAX makes none switch. Together they drive the fader without waiting on the clock.
constexpr int32_t kSwitchEveryUpdate = -1;
constexpr int32_t kNeverSwitch = INT_MAX;

// One-pixel pictures (no GL here, so pixels only): the fader counts only entries that hold one.
std::vector<ofImage> pictures(size_t count) {
    std::vector<ofImage> images(count);
    const unsigned char grey[] = {128};
    for (ofImage& image : images) image.setFromPixels(grey, 1, 1, OF_IMAGE_GRAYSCALE);
    return images;
}

int indexOf(const std::vector<ofImage>& images, const ofImage* image) {
    return static_cast<int>(image - images.data());
}

TEST(BackgroundFader, StartsSettledOnTheSecondPicture) {
    std::vector<ofImage> images = pictures(3);
    BackgroundFader fader(&images, 30000);
    EXPECT_EQ(fader.currentImage, &images[0]);
    EXPECT_EQ(fader.nextImage, &images[1]);
    EXPECT_EQ(fader.nextIndex, 1u);
    EXPECT_EQ(fader.lastSwitch, 0);
    EXPECT_EQ(fader.fadeAlpha, 255.0f);

    fader.period = kNeverSwitch;
    fader.update();
    EXPECT_EQ(fader.nextImage, &images[1]);
    EXPECT_EQ(fader.fadeAlpha, 255.0f);  // capped, not 257
}

TEST(BackgroundFader, PicturesFollowInListOrderAndWrap) {
    struct Case { size_t count; std::vector<int> shown; };
    const Case cases[] = {
        {2, {1, 0, 1, 0, 1}},
        {3, {1, 2, 0, 1, 2, 0}},
        {5, {1, 2, 3, 4, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        std::vector<ofImage> images = pictures(c.count);
        BackgroundFader fader(&images, kSwitchEveryUpdate);
        std::vector<int> shown{indexOf(images, fader.nextImage)};
        for (size_t i = 1; i < c.shown.size(); ++i) {
            const ofImage* before = fader.nextImage;
            fader.update();
            EXPECT_EQ(fader.currentImage, before);  // the old next picture is now underneath
            EXPECT_EQ(fader.nextImage, &images[fader.nextIndex]);
            shown.push_back(indexOf(images, fader.nextImage));
        }
        EXPECT_EQ(shown, c.shown);
    }
}

TEST(BackgroundFader, FadeReachesFullOpacityExactly128UpdatesAfterASwitch) {
    std::vector<ofImage> images = pictures(2);
    BackgroundFader fader(&images, kSwitchEveryUpdate);
    fader.update();
    EXPECT_EQ(fader.fadeAlpha, 2.0f);  // reset to 0 by the switch, then one step
    fader.period = kNeverSwitch;
    for (int updates = 2; updates <= 127; ++updates) {
        fader.update();
        ASSERT_EQ(fader.fadeAlpha, 2.0f * updates) << "after " << updates << " updates";
    }
    fader.update();
    EXPECT_EQ(fader.fadeAlpha, 255.0f);  // 254 + 2, capped
    fader.update();
    EXPECT_EQ(fader.fadeAlpha, 255.0f);
}

TEST(BackgroundFader, SwitchRecordsTheClockAndWaitsAFullPeriodAgain) {
    std::vector<ofImage> images = pictures(3);
    ofResetElapsedTimeCounter();
    BackgroundFader fader(&images, kSwitchEveryUpdate);
    int before = ofGetElapsedTimeMillis();
    fader.update();
    EXPECT_GE(fader.lastSwitch, before);
    EXPECT_LE(fader.lastSwitch, ofGetElapsedTimeMillis());

    // Counted from the last switch, so a long period now holds the picture.
    fader.period = 60 * 60 * 1000;
    fader.update();
    EXPECT_EQ(fader.nextIndex, 2u);
}

// The fader ends the process through exit(), so the exit handlers (the toolkit's exit path)
// run, and the one line says what is missing and where.
void makeFaderOver(size_t loaded, size_t empty) {
    dup2(STDERR_FILENO, STDOUT_FILENO);  // the log writes to standard output
    std::atexit([] { std::fputs("exit handlers ran\n", stderr); });
    std::vector<ofImage> images = pictures(loaded);
    images.resize(loaded + empty);
    BackgroundFader fader(&images, 30000);
}

TEST(BackgroundFaderDeathTest, FewerThanTwoPicturesEndWithAnErrorAndStatus1) {
    EXPECT_EXIT(makeFaderOver(0, 0), testing::ExitedWithCode(1),
                "OF_ERROR: snowscene needs at least two background pictures in data/bgs/ "
                "\\(found 0\\)\nexit handlers ran");
    EXPECT_EXIT(makeFaderOver(1, 0), testing::ExitedWithCode(1), "\\(found 1\\)");
    // Entries that hold no picture are no backgrounds.
    EXPECT_EXIT(makeFaderOver(0, 2), testing::ExitedWithCode(1), "\\(found 0\\)");
    EXPECT_EXIT(makeFaderOver(1, 3), testing::ExitedWithCode(1), "\\(found 1\\)");
}

// From the folder to the fader: the background folder's files are loaded as the scene loads
// them, then the fader counts what loaded. A folder of files that are no pictures must not
// start a plain grey scene; each such file is named on the way.
void loadBackgroundsAndFade(const std::vector<std::pair<std::string, std::string>>& files) {
    dup2(STDERR_FILENO, STDOUT_FILENO);
    namespace fs = std::filesystem;
    fs::path root = fs::temp_directory_path() / ("fader-" + std::to_string(getpid()));
    fs::create_directories(root / "data" / "bgs");
    for (const auto& [name, content] : files) std::ofstream(root / "data" / "bgs" / name, std::ios::binary) << content;
    fs::current_path(root);
    ofxDirList dirList;
    std::vector<ofImage> backgrounds;
    loadPictures(dirList, "bgs", backgrounds, false);
    fs::remove_all(root);   // the scene below either exits or goes on without the files
    BackgroundFader fader(&backgrounds, 30000);
    std::fprintf(stderr, "fading over %zu\n", backgrounds.size());
    std::exit(0);
}

TEST(BackgroundFaderDeathTest, CountsThePicturesThatLoadedNotTheFolderEntries) {
    const std::string grey = "P5 1 1 255\n\x80";   // a one-pixel picture
    const std::string thumbs = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0');
    EXPECT_EXIT(loadBackgroundsAndFade({{"notes.txt", "about the pictures\n"}, {"Thumbs.db", thumbs}}),
                testing::ExitedWithCode(1),
                "OF_ERROR: ofImage: Could not load image file data/bgs/Thumbs.db \\(not a picture\\)\n"
                "OF_ERROR: ofImage: Could not load image file data/bgs/notes.txt \\(not a picture\\)\n"
                "OF_ERROR: snowscene needs at least two background pictures in data/bgs/ \\(found 0\\)\n");
    EXPECT_EXIT(loadBackgroundsAndFade({{"a.pgm", grey}, {"b.jpg", "no jpeg"}, {"Thumbs.db", thumbs}}),
                testing::ExitedWithCode(1), "\\(found 1\\)");
    EXPECT_EXIT(loadBackgroundsAndFade({{"a.pgm", grey}, {"b.pgm", grey}, {"Thumbs.db", thumbs}}),
                testing::ExitedWithCode(0), "fading over 2");
}

}  // namespace
