#include "BackgroundFader.h"
#include "ofUtils.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace {

// A period of -1 makes every update switch (elapsed time never falls behind lastSwitch);
// INT_MAX makes none switch. Together they drive the fader without waiting on the clock.
constexpr int32_t kSwitchEveryUpdate = -1;
constexpr int32_t kNeverSwitch = INT_MAX;

int indexOf(const std::vector<ofImage>& images, const ofImage* image) {
    return static_cast<int>(image - images.data());
}

TEST(BackgroundFader, StartsSettledOnTheSecondPicture) {
    std::vector<ofImage> images(3);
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
        std::vector<ofImage> images(c.count);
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
    std::vector<ofImage> images(2);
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
    std::vector<ofImage> images(3);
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
void makeFaderOver(size_t count) {
    dup2(STDERR_FILENO, STDOUT_FILENO);  // the log writes to standard output
    std::atexit([] { std::fputs("exit handlers ran\n", stderr); });
    std::vector<ofImage> images(count);
    BackgroundFader fader(&images, 30000);
}

TEST(BackgroundFaderDeathTest, FewerThanTwoPicturesEndWithAnErrorAndStatus1) {
    EXPECT_EXIT(makeFaderOver(0), testing::ExitedWithCode(1),
                "OF_ERROR: snowscene needs at least two background pictures in data/bgs/ "
                "\\(found 0\\)\nexit handlers ran");
    EXPECT_EXIT(makeFaderOver(1), testing::ExitedWithCode(1), "\\(found 1\\)");
}

}  // namespace
