#pragma once
// The operator's settings: command-line options, or the same names in a settings file.
// Parsing needs no window, so main() refuses a bad value before anything opens.

#include "CameraChoice.h"
#include "CameraList.h"
#include "Site.h"
#include "OpeningHours.h"

#include <array>
#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct Settings {
    static constexpr float kMaxVolume = 5.0f;

    bool windowed = false;                              // full screen unless set
    int width = 1024;                                   // window size in pixels: the windowed size, and the size
    int height = 768;                                   // full screen starts from before it switches
    std::vector<CameraChoice> cameras{CameraChoice{}};  // left to right on the screen; one, auto, as built
    std::string configPath;           // the OpenNI configuration; empty: SamplesConfig.xml in the data folder
    std::string dataFolder = "data";  // media and default configuration; relative to the working folder
    float volume = 1.0f;              // factor on the built-in impact level, 0 to kMaxVolume
    bool mute = false;                // no sound loaded, no audio device opened
    bool debug = false;               // camera view from the start, and a line per media file loaded
    bool stats = false;               // a console line a minute on frames, camera latency and users
    bool listCameras = false;         // print the attached cameras and end, before any window
    site::Site site;                  // who counts, mirror, where the picture lands; as built: everyone, whole window
    // Cameras 2 and on: zone, mirror and corners of their own (keys zone-2, mirror-2,
    // corners-2, ...); near and far are camera 1's. Camera N's is cameraSite(settings, N - 1).
    std::array<site::Site, kMaxCameras - 1> laterSites;
    // Whether the options or the file placed camera N's picture (corners, corners-N); one that
    // was not shares the window with the others (SceneLayout.h).
    std::array<bool, kMaxCameras> cornersGiven{};
    bool setup = false;        // start in the set-up view
    site::OpeningHours hours;  // when the scene shows; outside them the screen is black, the camera closed
    // The settings file: the one --settings names, else the default one (defaultSettingsFile()),
    // read at start and on SIGHUP when it exists; where the set-up view writes.
    std::string settingsFile;

    // The factor the sounds are loaded with; 0 loads none.
    float soundVolume() const { return mute ? 0.0f : volume; }
};

// The site's values as the settings file holds them, for the set-up view to write.
std::vector<std::pair<std::string, std::string>> siteSettingValues(const site::Site& site);
// Camera `index`'s own keys (1 = camera 2: zone-2, mirror-2, corners-2); near and far are
// camera 1's.
std::vector<std::pair<std::string, std::string>> cameraSiteSettingValues(const site::Site& site, std::size_t index);

// Camera `index`'s site (0 = camera 1, settings.site).
site::Site& cameraSite(Settings& settings, std::size_t index);
const site::Site& cameraSite(const Settings& settings, std::size_t index);

// Reads the options in argv (and the settings file that --settings names) into `settings`.
// Returns nothing when the scene should run. Otherwise the program should end now with the
// returned status: 0 after --help or --version (printed to `out`), 2 for bad input, after
// one line saying what is wrong and the usage have been written to `err`.
std::optional<int> parseSettings(int argc, const char* const* argv, Settings& settings, std::ostream& out,
                                 std::ostream& err);

// Where the settings file is when --settings names none: under a systemd unit that gives the
// program a state folder (STATE_DIRECTORY, the kiosk's /var/lib/snowscene) settings.ini there,
// else ${XDG_CONFIG_HOME:-$HOME/.config}/snowscene/settings.ini; empty with neither.
std::string defaultSettingsFile();

// Reads the settings again as at start, from the same command line (`args`, argv without the
// program's name): the settings file as it is now, the command line's options still winning.
// On a bad value, leaves `settings` as it is and sets `error` to one line naming it.
bool reloadSettings(const std::vector<std::string>& args, Settings& settings, std::string& error);

// The names of the settings that differ between `running` and `loaded` but take effect only at
// the next start, separated by ", "; empty when there are none.
std::string settingsNeedingRestart(const Settings& running, const Settings& loaded);
