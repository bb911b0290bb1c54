/*
 * Gives a sound test an empty working folder and polls a player for silence. SetUp notes the
 * starting folder before it moves; TearDown closes the audio system, then moves back. After a skip
 * startFolder is still empty, so TearDown changes no folder.
 */
#include "sound_test_support.h"

#include <cstdlib>

#include "ofUtils.h"

void SoundFolderTest::SetUp() {
    const char* setup = std::getenv("SNOWSCENE_SOUND_SETUP");
    if (setup == nullptr || requiredSetup != setup) {
        GTEST_SKIP() << "needs the OpenAL set-up '" << requiredSetup << "' that ctest provides";
    }
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name) {
        // A slash would nest folders: MultiPlay/SoundOverlap.X/On becomes
        // MultiPlay_SoundOverlap.X_On.
        if (c == '/') c = '_';
    }
    startFolder = std::filesystem::current_path();
    std::filesystem::path folder = startFolder / "run" / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
}

void SoundFolderTest::TearDown() {
    ofSoundShutdown();
    if (!startFolder.empty()) std::filesystem::current_path(startFolder);
}

bool waitUntilSilent(const ofSoundPlayer& player) {
    for (int waited = 0; waited < 10000; waited += 5) {
        if (!player.getIsPlaying()) return true;
        ofSleepMillis(5);
    }
    return false;
}
