// Sound played through OpenAL Soft's wave backend, which records the real mix to mix.wav in
// real time; each test closes the audio system and measures that file.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "ofSoundPlayer.h"
#include "ofUtils.h"
#include "sound_files.h"
#include "sound_test_support.h"

namespace {

class SoundMix : public SoundFolderTest {
protected:
    SoundMix() : SoundFolderTest("wave") {}

    // Closes the audio system, which also completes the wave file, and reads it.
    static Mix finish() {
        ofSoundShutdown();
        Mix mix = readMix("mix.wav");
        EXPECT_EQ(mix.rate, kTestRate) << "mix.wav missing or not stereo";
        return mix;
    }

    static void playToEnd(ofSoundPlayer& player) {
        player.play();
        ASSERT_TRUE(waitUntilSilent(player));
        ofSleepMillis(60);  // a gap, so each play is a burst of its own
    }
};

TEST_F(SoundMix, DoubleSpeedPlaysAnOctaveUpInHalfTheTime) {
    writeTone("data/sfx/tone.wav", 0.3, 440.0, 0.5);
    ofSoundPlayer player;
    ASSERT_TRUE(player.loadSound("sfx/tone.wav"));
    playToEnd(player);
    player.setSpeed(2.0f);
    playToEnd(player);

    Mix mix = finish();
    std::vector<Burst> bursts = findBursts(mix.louder(), mix.rate, 0.02f);
    ASSERT_EQ(bursts.size(), 2u);
    EXPECT_NEAR(bursts[0].seconds(mix.rate), 0.3, 0.01);
    EXPECT_NEAR(bursts[1].seconds(mix.rate) / bursts[0].seconds(mix.rate), 0.5, 0.03);
    EXPECT_NEAR(crossingRate(mix.right, bursts[0].begin, bursts[0].end, mix.rate), 440.0, 15.0);
    EXPECT_NEAR(crossingRate(mix.right, bursts[1].begin, bursts[1].end, mix.rate), 880.0, 30.0);
}

// The last voice takes on a new speed at once: without the retune the first play would go
// on for its full 0.8 s at the old pitch.
TEST_F(SoundMix, NewSpeedRetunesTheVoiceStillSounding) {
    writeTone("data/sfx/tone.wav", 0.8, 440.0, 0.4);
    ofSoundPlayer player;
    ASSERT_TRUE(player.loadSound("sfx/tone.wav"));
    player.setMultiPlay(true);
    player.play();
    player.setSpeed(2.0f);
    player.play();
    ASSERT_TRUE(waitUntilSilent(player));
    ofSleepMillis(500);  // long enough for a first voice left at speed 1 to show

    Mix mix = finish();
    std::vector<Burst> bursts = findBursts(mix.louder(), mix.rate, 0.02f);
    ASSERT_EQ(bursts.size(), 1u);
    EXPECT_LT(bursts[0].seconds(mix.rate), 0.6);
    EXPECT_NEAR(crossingRate(mix.right, bursts[0].begin, bursts[0].end, mix.rate), 880.0, 40.0);
}

struct OverlapCase {
    bool multiPlay;
    double minPeakRatio, maxPeakRatio;  // loudest 50 ms of the burst over its first 50 ms
};

void PrintTo(const OverlapCase& c, std::ostream* out) {
    *out << "multi-play " << (c.multiPlay ? "on" : "off");
}

class SoundOverlap : public SoundMix, public ::testing::WithParamInterface<OverlapCase> {};

// Two copies of uncorrelated noise add in power: about 1.41 times the level of one, while
// they overlap. With multi-play off the second play cuts the first, so the level stays.
TEST_P(SoundOverlap, SecondPlayOverlapsOnlyWithMultiPlay) {
    writeNoise("data/sfx/noise.wav", 0.4, 0.3);
    ofSoundPlayer player;
    ASSERT_TRUE(player.loadSound("sfx/noise.wav"));
    player.setMultiPlay(GetParam().multiPlay);
    player.play();
    ofSleepMillis(150);
    player.play();
    ASSERT_TRUE(waitUntilSilent(player));

    Mix mix = finish();
    std::vector<Burst> bursts = findBursts(mix.louder(), mix.rate, 0.05f);
    ASSERT_EQ(bursts.size(), 1u);
    const size_t window = size_t(mix.rate) / 20;
    const Burst& burst = bursts[0];
    ASSERT_GT(burst.end - burst.begin, 4 * window);
    double first = rms(mix.right, burst.begin, burst.begin + window);
    double loudest = 0.0;
    for (size_t at = burst.begin; at + window <= burst.end; at += window / 2) {
        loudest = std::max(loudest, rms(mix.right, at, at + window));
    }
    EXPECT_GT(loudest / first, GetParam().minPeakRatio);
    EXPECT_LT(loudest / first, GetParam().maxPeakRatio);
}

INSTANTIATE_TEST_SUITE_P(MultiPlay, SoundOverlap,
                         ::testing::Values(OverlapCase{true, 1.25, 1.6},
                                           OverlapCase{false, 0.9, 1.12}),
                         [](const auto& info) {
                             return std::string(info.param.multiPlay ? "On" : "Off");
                         });

TEST_F(SoundMix, VolumeScalesTheAmplitudeLinearly) {
    writeTone("data/sfx/tone.wav", 0.2, 440.0, 0.5);
    ofSoundPlayer player;
    ASSERT_TRUE(player.loadSound("sfx/tone.wav"));
    playToEnd(player);
    player.setVolume(0.2f);
    playToEnd(player);

    Mix mix = finish();
    std::vector<Burst> bursts = findBursts(mix.louder(), mix.rate, 0.01f);
    ASSERT_EQ(bursts.size(), 2u);
    double full = rms(mix.right, bursts[0].begin, bursts[0].end);
    double quiet = rms(mix.right, bursts[1].begin, bursts[1].end);
    EXPECT_NEAR(quiet / full, 0.2, 0.01);
}

// A stereo file is mixed down on loading, so its position still pans it.
TEST_F(SoundMix, PanPlacesTheSoundBetweenTheSpeakers) {
    writeTone("data/sfx/stereo.wav", 0.15, 440.0, 0.5, 2);
    struct Case {
        bool setPan;
        float pan;
        double minRightOverLeft, maxRightOverLeft;
    };
    const std::vector<Case> cases = {
        {false, 0.0f, 3.0, 6.0},     // the default, 0.5: right of centre
        {true, -0.5f, 1 / 6.0, 1 / 3.0},
        {true, 0.0f, 0.95, 1.05},
        {true, 1.0f, 20.0, 1e9},
        {true, -1.0f, 0.0, 0.05},
    };
    ofSoundPlayer player;
    ASSERT_TRUE(player.loadSound("sfx/stereo.wav"));
    for (const Case& c : cases) {
        if (c.setPan) player.setPan(c.pan);
        playToEnd(player);
    }

    Mix mix = finish();
    std::vector<Burst> bursts = findBursts(mix.louder(), mix.rate, 0.02f);
    ASSERT_EQ(bursts.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("pan case " + std::to_string(i));
        double left = rms(mix.left, bursts[i].begin, bursts[i].end);
        double right = rms(mix.right, bursts[i].begin, bursts[i].end);
        double ratio = right / std::max(left, 1e-9);
        EXPECT_GE(ratio, cases[i].minRightOverLeft) << "left " << left << " right " << right;
        EXPECT_LE(ratio, cases[i].maxRightOverLeft) << "left " << left << " right " << right;
    }
}

// 32 voices in all: once they are busy a new play takes the oldest, and always sounds.
TEST_F(SoundMix, PlaysBeyondThirtyTwoVoicesKeepSounding) {
    writeTone("data/sfx/long.wav", 0.5, 440.0, 0.5);
    writeTone("data/sfx/other.wav", 0.5, 660.0, 0.5);
    ofSoundPlayer crowd, latecomer;
    ASSERT_TRUE(crowd.loadSound("sfx/long.wav"));
    ASSERT_TRUE(latecomer.loadSound("sfx/other.wav"));
    crowd.setMultiPlay(true);
    crowd.setVolume(0.02f);
    for (int play = 1; play <= 40; ++play) {
        crowd.play();
        EXPECT_TRUE(crowd.getIsPlaying()) << "play " << play;
    }
    latecomer.play();
    EXPECT_TRUE(latecomer.getIsPlaying());
    EXPECT_TRUE(crowd.getIsPlaying());
    ASSERT_TRUE(waitUntilSilent(latecomer));

    Mix mix = finish();
    std::vector<Burst> bursts = findBursts(mix.louder(), mix.rate, 0.02f);
    ASSERT_FALSE(bursts.empty());
}

// The exit path closes sound first and deletes the players afterwards.
TEST_F(SoundMix, ShutdownStopsSoundAndLeavesPlayersHarmless) {
    writeTone("data/sfx/long.wav", 4.0, 440.0, 0.5);
    auto early = std::make_unique<ofSoundPlayer>();
    ASSERT_TRUE(early->loadSound("sfx/long.wav"));
    early->play();
    ofSleepMillis(100);
    ASSERT_TRUE(early->getIsPlaying());

    Mix mix = finish();
    std::vector<Burst> bursts = findBursts(mix.louder(), mix.rate, 0.02f);
    ASSERT_EQ(bursts.size(), 1u);
    EXPECT_LT(bursts[0].seconds(mix.rate), 3.0);

    EXPECT_FALSE(early->getIsPlaying());
    early->setSpeed(2.0f);
    early->setVolume(0.5f);
    early->play();
    EXPECT_FALSE(early->getIsPlaying());

    // A load after the shutdown opens a new session; the old player must not reach into it.
    ofSoundPlayer late;
    ASSERT_TRUE(late.loadSound("sfx/long.wav"));
    late.play();
    early->play();
    early->unloadSound();
    early.reset();
    EXPECT_TRUE(late.getIsPlaying());
}

}  // namespace
