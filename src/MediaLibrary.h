#pragma once
// Loading the scene's media from the data folder's sub-folders, and sounding an impact.
// Every listed sound gets its place in the list, loaded or not, so which sound belongs to
// which user never shifts when one file is bad. Pictures are kept only when they load: an
// empty one would show as a plain grey background or an invisible flake, and the
// crossfader's check for two backgrounds counts the pictures there are.

#include "ofImage.h"
#include "ofSoundPlayer.h"
#include "ofxDirList.h"

#include <string>
#include <vector>

// Appends one picture per entry of `folder` (for example "bgs") that loads, in listing
// order; a file that does not load is named in an error line and left out. With `debug`,
// prints "<path> loaded" for each entry.
void loadPictures(ofxDirList& dirList, const std::string& folder, std::vector<ofImage>& pictures, bool debug);

// Appends one player per entry of `folder`, created with new and owned by the list from
// here: loaded whole, overlapping plays allowed, volume 0.2 times `volume`. A file that does
// not load keeps a silent player in its place.
void loadSounds(ofxDirList& dirList, const std::string& folder, std::vector<ofSoundPlayer*>& sounds, bool debug,
                float volume = 1.0f);

// The scene's whole loading block: backgrounds from "bgs", flakes from "flakes", sounds from
// "sfx", in that order. `soundVolume` scales the sounds; 0 loads none, so no audio device opens.
void loadSceneMedia(ofxDirList& dirList, std::vector<ofImage>& backgrounds, std::vector<ofImage>& flakes,
                    std::vector<ofSoundPlayer*>& sounds, bool debug, float soundVolume = 1.0f);

// Sounds one impact: `speed` 1 plays the file as it is, 2 an octave higher and twice as fast.
void playImpact(ofSoundPlayer& sound, float speed);
