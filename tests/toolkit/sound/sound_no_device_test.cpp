// Without a sound device the program says so in one line and runs silently.
// ctest runs this with OpenAL pointed at a backend that cannot open.

#include <gtest/gtest.h>

#include <string>

#include "ofSoundPlayer.h"
#include "sound_files.h"
#include "sound_test_support.h"

namespace {

class SoundWithoutDevice : public SoundFolderTest {
protected:
    SoundWithoutDevice() : SoundFolderTest("none") {}
};

// Loading still reads each file, so a broken one reports itself as it would with a device,
// and a readable one counts as loaded; only the playing is silent.
TEST_F(SoundWithoutDevice, OneWarningThenSilenceAndNoFailure) {
    writeTone("data/sfx/a.wav", 0.2, 440.0, 0.5);
    writeTone("data/sfx/b.wav", 0.2, 660.0, 0.5, 2);
    writeBytes("data/sfx/broken.wav", "not a sound\n");

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    {
        ofSoundPlayer a, b, broken;
        EXPECT_TRUE(a.loadSound("sfx/a.wav"));
        EXPECT_FALSE(broken.loadSound("sfx/broken.wav"));
        EXPECT_TRUE(b.loadSound("sfx/b.wav"));
        EXPECT_TRUE(a.bLoadedOk);
        a.setMultiPlay(true);
        a.setVolume(0.2f);
        for (int play = 0; play < 40; ++play) {
            a.setSpeed(1.0f + play * 0.05f);
            a.play();
        }
        b.play();
        broken.play();
        EXPECT_FALSE(a.getIsPlaying());
        EXPECT_FALSE(b.getIsPlaying());
        a.stop();
        b.unloadSound();
        ofSoundShutdown();
        a.play();
    }
    std::string err = testing::internal::GetCapturedStderr();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "OF_WARNING: ofSoundPlayer: no sound device, running silently\n"
              "OF_ERROR: ofSoundPlayer: Could not load sound file data/sfx/broken.wav\n");
    EXPECT_EQ(err, "");
}

}  // namespace
