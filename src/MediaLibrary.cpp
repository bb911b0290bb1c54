/*
 * Fills the scene's picture and sound lists from folders of the data folder and plays single
 * impacts. One directory lister serves the folders in turn, so each is read to its end before the
 * next is listed.
 */
#include "MediaLibrary.h"

#include <cstdio>
#include <utility>

namespace {
constexpr float kImpactVolume = 0.2f;
}

void loadPictures(ofxDirList& dirList, const std::string& folder, std::vector<ofImage>& pictures, bool debug) {
    int count = dirList.listDir(folder);
    for (int i = 0; i < count; ++i) {
        ofImage picture;
        bool loaded = picture.loadImage(dirList.getPath(i));  // says itself when it fails
        if (debug) std::printf("%s loaded\n", dirList.getPath(i).c_str());
        if (loaded) pictures.push_back(std::move(picture));
    }
}

void loadSounds(ofxDirList& dirList, const std::string& folder, std::vector<ofSoundPlayer*>& sounds, bool debug,
                float volume) {
    int count = dirList.listDir(folder);
    for (int i = 0; i < count; ++i) {
        // The list holds pointers, so a player stays at its address when the list grows.
        ofSoundPlayer* sound = new ofSoundPlayer();
        sound->loadSound(dirList.getPath(i), false);
        if (debug) std::printf("%s loaded\n", dirList.getPath(i).c_str());
        sound->setMultiPlay(true);  // after the load, which switches it off
        // A `volume` of 0.5 gives the player 0.1.
        sound->setVolume(kImpactVolume * volume);
        sounds.push_back(sound);
    }
}

void loadSceneMedia(ofxDirList& dirList, std::vector<ofImage>& backgrounds, std::vector<ofImage>& flakes,
                    std::vector<ofSoundPlayer*>& sounds, bool debug, float soundVolume) {
    loadPictures(dirList, "bgs", backgrounds, debug);
    loadPictures(dirList, "flakes", flakes, debug);
    // At zero or below the folder is not even listed, and `sounds` stays as it was.
    if (soundVolume > 0) loadSounds(dirList, "sfx", sounds, debug, soundVolume);
}

void playImpact(ofSoundPlayer& sound, float speed) {
    sound.setSpeed(speed);
    sound.play();
}
