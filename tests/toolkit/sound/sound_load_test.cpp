// Loading sound files: broken files report one error line and leave a player that plays nothing.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ofSoundPlayer.h"
#include "ofUtils.h"
#include "sound_files.h"
#include "sound_test_support.h"

namespace {

class SoundLoad : public SoundFolderTest {
protected:
    SoundLoad() : SoundFolderTest("wave") {}
};

// Returns the whole content when the file is shorter than `count`.
std::string firstBytesOf(const std::string& path, size_t count) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes.substr(0, count);
}

TEST_F(SoundLoad, GoodFileLoadsQuietlyWithPlayerDefaults) {
    writeTone("data/sfx/tone.wav", 0.1, 440.0, 0.5);
    ofSoundPlayer player;
    // Switched on beforehand, since otherwise the check for multi-play after loading would prove
    // nothing.
    player.setMultiPlay(true);
    testing::internal::CaptureStdout();
    bool loaded = player.loadSound("data/sfx/tone.wav");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(player.bLoadedOk);
    EXPECT_FALSE(player.isStreaming);
    EXPECT_FALSE(player.bMultiPlay) << "loading switches multi-play off";
    EXPECT_FLOAT_EQ(player.getPan(), 0.5f);
    // The frequency comes from the file, which writeTone writes at kTestRate.
    EXPECT_FLOAT_EQ(player.internalFreq, 44100.0f);
}

// Every broken file gives exactly the error line; the player that held a good sound before
// releases it, and its plays stay silent in the mix.
TEST_F(SoundLoad, BrokenFileLogsTheErrorAndPlaysNothing) {
    // Serves twice: as the sound each player holds before the failure, and as the source of
    // cut.wav.
    writeTone("data/sfx/good.wav", 0.2, 440.0, 0.5);
    struct Case {
        std::string name;
        // A plain function pointer is enough because none of the lambdas captures anything.
        void (*make)(const std::string& path);
    };
    // The first case creates nothing, so its path stays missing. The last keeps 30 bytes, which
    // end inside the format chunk of the WAV header, before any samples.
    const std::vector<Case> cases = {
        {"missing.wav", [](const std::string&) {}},
        {"empty.wav", [](const std::string& path) { writeBytes(path, ""); }},
        {"text.wav", [](const std::string& path) { writeBytes(path, "not a sound at all\n"); }},
        {"folder.wav", [](const std::string& path) { std::filesystem::create_directories(path); }},
        {"cut.wav",
         [](const std::string& path) { writeBytes(path, firstBytesOf("data/sfx/good.wav", 30)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = "data/sfx/" + c.name;
        c.make(path);
        ofSoundPlayer player;
        ASSERT_TRUE(player.loadSound("data/sfx/good.wav"));
        player.setMultiPlay(true);

        // Starts after the good load, so the comparison covers the failing one only.
        testing::internal::CaptureStdout();
        bool loaded = player.loadSound(path);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "OF_ERROR: ofSoundPlayer: Could not load sound file " + path + "\n");
        EXPECT_FALSE(loaded);
        EXPECT_FALSE(player.bLoadedOk);
        // Changing the speed and playing must be harmless on a player without a sound, and must
        // not bring back the earlier one.
        player.setSpeed(2.0f);
        player.play();
        EXPECT_FALSE(player.getIsPlaying());
    }

    // Shutting down comes before reading, so that the mix is no longer being written.
    ofSoundShutdown();
    Mix mix = readMix("mix.wav");
    // An unreadable mix comes back with rate 0 and no samples, which must not pass for silence.
    ASSERT_EQ(mix.rate, kTestRate);
    // The good tone has an amplitude of 0.5, so any play of it would stand far above this
    // threshold, while faint dither stays below.
    EXPECT_TRUE(findBursts(mix.louder(), mix.rate, 0.001f).empty());
}

}  // namespace
