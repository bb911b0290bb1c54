#pragma once
// The operator's settings: command-line options, or the same names in a settings file.
// Parsing needs no window, so main() refuses a bad value before anything opens.

#include "CameraChoice.h"
#include "Site.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct Settings {
    static constexpr float kMaxVolume = 5.0f;

    bool windowed = false;            // full screen unless set
    int width = 1024;                 // window size in pixels: the windowed size, and the size
    int height = 768;                 // full screen starts from before it switches
    CameraChoice camera;              // auto
    std::string configPath;           // the OpenNI configuration; empty: SamplesConfig.xml in the data folder
    std::string dataFolder = "data";  // media and default configuration; relative to the working folder
    float volume = 1.0f;              // factor on the built-in impact level, 0 to kMaxVolume
    bool mute = false;                // no sound loaded, no audio device opened
    bool debug = false;               // camera view from the start, and a line per media file loaded
    bool stats = false;               // a console line a minute on frames, camera latency and users
    site::Site site;                  // who counts, mirror, where the picture lands; as built: everyone, whole window
    bool setup = false;               // start in the set-up view
    std::string settingsFile;         // the file named with --settings, where the set-up view writes; "" for none

    // The factor the sounds are loaded with; 0 loads none.
    float soundVolume() const { return mute ? 0.0f : volume; }
};

// The site's values as the settings file holds them, for the set-up view to write.
std::vector<std::pair<std::string, std::string>> siteSettingValues(const site::Site& site);

// Reads the options in argv (and the settings file that --settings names) into `settings`.
// Returns nothing when the scene should run. Otherwise the program should end now with the
// returned status: 0 after --help or --version (printed to `out`), 2 for bad input, after
// one line saying what is wrong and the usage have been written to `err`.
std::optional<int> parseSettings(int argc, const char* const* argv, Settings& settings, std::ostream& out,
                                 std::ostream& err);
