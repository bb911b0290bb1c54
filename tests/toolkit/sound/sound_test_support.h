#pragma once
// Fixture helpers shared by the sound tests: a private folder per test and waiting on voices.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ofSoundPlayer.h"

// Runs the test inside its own empty folder (named after the test) so that its data/ files and
// OpenAL's mix.wav never meet another test's. Skips unless the environment variable
// SNOWSCENE_SOUND_SETUP names `setup`: ctest sets it together with OpenAL's configuration.
class SoundFolderTest : public ::testing::Test {
protected:
    explicit SoundFolderTest(std::string setup) : requiredSetup(std::move(setup)) {}
    void SetUp() override;
    void TearDown() override;

private:
    std::string requiredSetup;
    std::filesystem::path startFolder;
};

// Polls until the player's last voice has finished; false if it still sounds after 10 s,
// which only a hung mixer would cause.
bool waitUntilSilent(const ofSoundPlayer& player);
