/*
 * Turns the command line and an optional settings file into a Settings. CLI11 gathers most values
 * as text and runs the check functions on them; once parsing has succeeded, parseInto reads the
 * same texts again with the real parsers and fills in the fields. parseSettings runs that at start
 * and prints the complaint and usage, while reloadSettings runs it on a fresh Settings and hands
 * the result over only on success. The other functions go the opposite way, from a site to
 * settings-file text, or find a camera's site, the default file and the changes that need a
 * restart.
 */
#include "Settings.h"

#include "SiteText.h"
#include "DataLocation.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <ostream>
#include <sys/stat.h>

#ifndef SNOWSCENE_VERSION
// Has to be a string literal, because parseInto joins it to neighbouring literals at compile time.
#define SNOWSCENE_VERSION "unknown"
#endif

namespace {

constexpr int kMaxSide = 16384;  // beyond any screen; keeps W*H and GL sizes sane

// A whole decimal number with nothing around it, no sign.
bool parseCount(const std::string& text, int& value) {
    // Five digits at most keep atoi inside an int: 99999 is the largest result. Leading zeros
    // count towards the five, so "00640" passes and "000640" does not.
    if (text.empty() || text.size() > 5) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    value = std::atoi(text.c_str());
    return true;
}

bool parseSize(const std::string& text, int& width, int& height) {
    // Splits at the first x, so "1280x720" gives "1280" and "720", while "1x2x3" leaves "2x3",
    // which parseCount refuses. Width and height may already be overwritten when this returns
    // false: "20000x720" stores 20000 before the limit is tested.
    size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    return parseCount(text.substr(0, x), width) && parseCount(text.substr(x + 1), height) && width >= 1 &&
           height >= 1 && width <= kMaxSide && height <= kMaxSide;
}

// Leaves `volume` as it was unless the whole text is a number in range.
bool parseVolume(const std::string& text, float& volume) {
    if (text.empty()) return false;
    // strtof reports overflow through errno but does not clear it on success, so an old error
    // would otherwise refuse a good number.
    errno = 0;
    char* end = nullptr;
    // strtof skips leading blanks but stops at trailing ones, so "0.5 " fails on the character
    // `end` points to. Text with no number fails the same way, as `end` then stays at its start.
    float value = std::strtof(text.c_str(), &end);
    // Written out so that NaN fails too.
    if (errno != 0 || *end != '\0' || !(value >= 0.0f && value <= Settings::kMaxVolume)) return false;
    volume = value;
    return true;
}

// stat follows links, so a link to a regular file counts as a file; isFolder treats links to
// folders likewise.
bool isFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool isFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// CLI11 validators: an empty string accepts, anything else is the complaint.
std::string checkSize(const std::string& text) {
    // The parsed numbers are thrown away here. parseInto calls parseSize again once every option
    // has been read.
    int w = 0, h = 0;
    if (parseSize(text, w, h)) return "";
    return "must be WIDTHxHEIGHT in pixels (1 to " + std::to_string(kMaxSide) + " each), like 1280x720, not \"" + text +
           "\"";
}

std::string checkCamera(const std::string& text) {
    // The list's form is judged first, then each recording in it must exist, so a missing file is
    // reported before the scene starts. The first missing one ends the check.
    std::vector<CameraChoice> cameras;
    std::string error;
    if (!parseCameraList(text, cameras, error)) return error;
    for (const CameraChoice& choice : cameras) {
        if (choice.kind == CameraKind::Recording && !isFile(choice.recordingPath)) {
            return "no such recording: " + choice.recordingPath;
        }
    }
    return "";
}

std::string checkFile(const std::string& text) { return isFile(text) ? "" : "no such file: " + text; }
std::string checkFolder(const std::string& text) { return isFolder(text) ? "" : "no such folder: " + text; }

std::string checkVolume(const std::string& text) {
    float volume = 0;
    if (parseVolume(text, volume)) return "";
    return "must be a number from 0 to 5, not \"" + text + "\"";
}

// Zero is allowed here but not in checkFar: near 0 cuts nobody off, while far 0 would leave no
// room for anyone.
std::string checkNear(const std::string& text) {
    double metres = 0;
    if (site::parseMetres(text, metres) && metres >= 0) return "";
    return "must be metres from the camera, 0 or more, like 0.8, not \"" + text + "\"";
}

std::string checkFar(const std::string& text) {
    double metres = 0;
    if (site::parseMetres(text, metres) && metres > 0) return "";
    return "must be metres from the camera, above 0, like 3.5, not \"" + text + "\"";
}

std::string checkZone(const std::string& text) {
    // The zone goes into an otherwise default Site, so site::checkSite can judge it before the
    // other settings are known. checkCorners does the same with its four points.
    site::Site s;
    if (!site::parseZone(text, s.zone)) return "must be LEFT,TOP,RIGHT,BOTTOM in fractions 0-1, not \"" + text + "\"";
    std::string error = site::checkSite(s);
    return error.empty() ? "" : error + ", not \"" + text + "\"";
}

std::string checkCorners(const std::string& text) {
    site::Site s;
    if (!site::parseCorners(text, s.corners)) {
        return "must be four X,Y pairs in window fractions, separated by spaces, like \"0,0 1,0 1,1 0,1\", not \"" +
               text + "\"";
    }
    std::string error = site::checkSite(s);
    return error.empty() ? "" : error + ", not \"" + text + "\"";
}

std::string checkHours(const std::string& text) {
    std::string error;
    if (site::OpeningHours::parse(text, error)) return "";
    return "must be HH:MM-HH:MM, several separated by commas: " + error;
}

// CLI11's wording for the settings file's faults, said in the operator's terms.
std::string describe(const CLI::ParseError& error, const std::string& settingsFile) {
    // The tests run from the most specific to the most general. CLI11 throws the unknown-name
    // message as a ConfigError too, so it has to be recognised by its opening words before the
    // ConfigError test further down would take it.
    std::string what = error.what();
    const std::string extras = "INI was not able to parse ";
    if (what.compare(0, extras.size(), extras) == 0) {
        // What follows the fixed words is the setting's name: "INI was not able to parse colour"
        // gives "colour".
        std::string name = what.substr(extras.size());
        // Names inside a [section] come as "section.name".
        if (name.find('.') != std::string::npos) {
            return "settings file " + settingsFile + ": put every setting at the top, in no [section]";
        }
        return "settings file " + settingsFile + ": unknown setting \"" + name + "\"";
    }
    if (dynamic_cast<const CLI::FileError*>(&error) != nullptr) return "--settings: cannot read " + settingsFile;
    // "--size: 1 required WxH missing"
    size_t colon = what.find(": ");
    // Turns "--size: 1 required WxH missing" into "--size: needs a value". The length test comes
    // before the subtraction because size() - 8 is unsigned and would wrap round for a shorter
    // text.
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr && colon != std::string::npos &&
        what.size() > 8 && what.compare(what.size() - 8, 8, " missing") == 0) {
        return what.substr(0, colon) + ": needs a value";
    }
    if (dynamic_cast<const CLI::ConfigError*>(&error) != nullptr) return "settings file " + settingsFile + ": " + what;
    return what;
}

}  // namespace

namespace {

// Parses argv into `settings`; nothing when the scene should run, else the status to end with,
// after --help or --version (on `out`) or after one line on what is wrong (in `error`).
std::optional<int> parseInto(int argc, const char* const* argv, Settings& settings, std::ostream& out,
                             std::string& error, std::string& usage) {
    // CLI11 keeps references to the variables bound below and writes to them during app.parse, so
    // they all have to live until then. Flags go straight into `settings`, which means a failed
    // parse can leave it partly changed.
    CLI::App app{"snowscene " SNOWSCENE_VERSION ": snow falls and bounces off the people a depth camera sees.",
                 "snowscene"};
    app.footer(
        "Keys while it runs: d shows or hides the camera view (to line the camera up), s the set-up view,\n"
        "Escape ends.\n"
        "In the set-up view: drag a corner of the picture with the mouse; m mirror, n/N near and f/F far\n"
        "by 10 cm, w writes the site's settings to the settings file, s leaves.\n"
        "Settings file (TOML or INI): the options' long names, one per line, for example\n"
        "  windowed = true\n  size = \"1280x720\"\n  volume = 0.5\n"
        "  near = 0.8\n  far = 3.5\n  zone = \"0.1,0,0.9,1\"\n  mirror = true\n  corners = \"0,0 1,0 1,1 0,1\"\n"
        "With several cameras (camera = \"virtual,virtual\") camera 2's are zone-2, mirror-2, corners-2, and so on.\n"
        "Options given on the command line win over the file. Without --settings the default file\n"
        "is read when it exists. SIGHUP (systemctl reload snowscene) reads the file again.");

    // Size, camera and hours start as the text of the current values, so an option that is not
    // given goes through the same parser at the end and comes back unchanged.
    std::string size = std::to_string(settings.width) + "x" + std::to_string(settings.height);
    std::string camera = cameraListText(settings.cameras);
    // These start empty instead, and empty later means "not given": the field then keeps the value
    // it already has.
    std::string volume;
    std::string nearText, farText, zoneText, cornersText;
    std::string hours = settings.hours.text();

    app.add_flag("--windowed", settings.windowed, "Run in a window instead of full screen");
    app.add_option("--size", size, "Window size in pixels (default 1024x768); full screen fills the screen")
        ->type_name("WxH")
        ->check(checkSize);
    app.add_option("--camera", camera,
                   "Depth source (default auto: a real camera when one opens, else the virtual one); several "
                   "separated by commas stand side by side, left to right")
        ->type_name("auto|real|virtual|FILE.oni[,...]")
        ->check(checkCamera);
    app.add_option("--config", settings.configPath,
                   "OpenNI configuration file (default: SamplesConfig.xml in the data folder)")
        ->type_name("FILE")
        ->check(checkFile);
    app.add_option("--data", settings.dataFolder,
                   "Data folder with bgs/, flakes/, sfx/ and SamplesConfig.xml (default data)")
        ->type_name("DIR")
        ->check(checkFolder);
    app.add_option("--volume", volume,
                   "Impact sounds' loudness, 0 to 5: 1 as built (default), 2 twice as loud, 0 silent")
        ->type_name("V")
        ->check(checkVolume);
    app.add_flag("--mute", settings.mute, "No sound at all; no sound device is opened");
    app.add_flag("--debug", settings.debug, "Show the camera view from the start and list each media file loaded");
    app.add_flag("--stats", settings.stats,
                 "Print a line a minute: frames drawn, camera frames, camera latency, tracker time, users, reconnects");
    // Not a settings file's: a file that held it would end every start.
    app.add_flag("--list-cameras", settings.listCameras,
                 "Print the attached cameras, one a line as --camera takes them (and `all` opens them), and end")
        ->configurable(false);
    // The site's values, checked one by one here and as a whole once all are read.
    struct SiteOption {
        const char* name;
        // Points to one of the local strings above, which CLI11 fills in during app.parse.
        std::string* text;
        const char* type;
        const char* help;
        std::string (*check)(const std::string&);
    };
    const SiteOption siteOptions[] = {
        {"--near", &nearText, "M", "Users nearer than this many metres are ignored (default 0)", checkNear},
        {"--far", &farText, "M", "Users farther than this many metres are ignored (default 10)", checkFar},
        {"--zone", &zoneText, "L,T,R,B",
         "Part of the camera picture, as shown, where a user's centre must be to count (default 0,0,1,1)", checkZone},
        {"--corners", &cornersText, "\"X,Y X,Y X,Y X,Y\"",
         "Where the camera picture's top-left, top-right, bottom-right and bottom-left corners land, in fractions of "
         "the window (default \"0,0 1,0 1,1 0,1\")",
         checkCorners},
    };
    // One loop registers all four, so each gets its type name and its check in the same way.
    for (const SiteOption& option : siteOptions) {
        app.add_option(option.name, *option.text, option.help)->type_name(option.type)->check(option.check);
    }
    app.add_flag("--mirror", settings.site.mirror, "Swap left and right: silhouettes, collisions and camera view");
    // Cameras 2 and on: the same three, named with the camera's number.
    std::array<std::string, kMaxCameras - 1> laterZones, laterCorners;
    // `later` counts from 0 for camera 2: 0 registers --zone-2, --mirror-2 and --corners-2, which
    // belong to laterSites[0]. Near and far get no numbered options.
    for (size_t later = 0; later < laterZones.size(); ++later) {
        const std::string n = std::to_string(later + 2);
        app.add_option("--zone-" + n, laterZones[later], "As --zone, for camera " + n)
            ->type_name("L,T,R,B")
            ->check(checkZone);
        app.add_flag("--mirror-" + n, settings.laterSites[later].mirror, "As --mirror, for camera " + n);
        app.add_option("--corners-" + n, laterCorners[later], "As --corners, for camera " + n)
            ->type_name("\"X,Y X,Y X,Y X,Y\"")
            ->check(checkCorners);
    }
    app.add_flag("--setup", settings.setup, "Start in the set-up view (the key s shows and leaves it)");
    app.add_option("--hours", hours,
                   "Opening hours, local time, e.g. 08:00-18:00 or 10:00-14:00,16:00-22:00 (default: always open); "
                   "outside them the screen is black and the camera closed")
        ->type_name("HH:MM-HH:MM[,...]")
        ->check(checkHours);
    // May be empty, when the environment names no usable folder.
    const std::string defaultFile = defaultSettingsFile();
    CLI::Option* settingsOption = app.set_config("--settings", defaultFile, "Read settings from FILE (see below)");
    settingsOption->type_name("FILE");
    // A misspelt name in the file becomes an error, which describe() words as an unknown setting,
    // rather than being passed over in silence.
    app.allow_config_extras(CLI::config_extras_mode::error);
    app.set_version_flag("--version", "snowscene " SNOWSCENE_VERSION);

    // CLI11 reports help and version by throwing classes derived from ParseError, so these two are
    // caught first. With ParseError ahead of them, --help would end with status 2 and an error
    // message.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return 0;
    } catch (const CLI::CallForVersion& version) {
        out << version.what() << "\n";
        return 0;
    } catch (const CLI::ParseError& error_) {
        // The parse has failed, so settings.settingsFile is not set yet; the name for the message
        // is worked out here in the same way as at the end.
        std::string file = settingsOption->count() > 0 ? settingsOption->as<std::string>() : defaultFile;
        error = describe(error_, file);
        usage = app.help();
        return 2;
    }

    // The results of these parsers are ignored because each text has already passed its check with
    // the same parser.
    if (!nearText.empty()) site::parseMetres(nearText, settings.site.near);
    if (!farText.empty()) site::parseMetres(farText, settings.site.far);
    if (!zoneText.empty()) site::parseZone(zoneText, settings.site.zone);
    if (!cornersText.empty()) site::parseCorners(cornersText, settings.site.corners);
    // Records that the option was present, not that its value differs: corners "0,0 1,0 1,1 0,1"
    // count as given although they equal the default.
    settings.cornersGiven[0] = !cornersText.empty();
    // Has to follow the parsing of near and far, since every later camera copies them from camera
    // 1.
    for (size_t later = 0; later < laterZones.size(); ++later) {
        site::Site& s = settings.laterSites[later];
        s.near = settings.site.near;
        s.far = settings.site.far;
        if (!laterZones[later].empty()) site::parseZone(laterZones[later], s.zone);
        if (!laterCorners[later].empty()) site::parseCorners(laterCorners[later], s.corners);
        settings.cornersGiven[later + 1] = !laterCorners[later].empty();
    }
    // Each value was sound alone; near and far are checked together.
    std::string siteError = site::checkSite(settings.site);
    // --near 4 passes checkNear and --far 3.5 passes checkFar, so only here can the pair be
    // judged. The message gives both numbers, because one of them may be a default the operator
    // did not type.
    if (!siteError.empty()) {
        error = siteError + " (near " + site::formatMetres(settings.site.near) + ", far " +
                site::formatMetres(settings.site.far) + ")";
        usage = app.help();
        return 2;
    }

    // Kept even when the default file does not exist, since the set-up view needs a name to write
    // to.
    settings.settingsFile = settingsOption->count() > 0 ? settingsOption->as<std::string>() : defaultFile;
    // The text was either checked by checkSize or built from settings above, so the result needs
    // no test.
    parseSize(size, settings.width, settings.height);
    std::string ignored;
    parseCameraList(camera, settings.cameras, ignored);
    if (!volume.empty()) parseVolume(volume, settings.volume);
    // The dereference relies on the text being valid: it passed checkHours, or it came from
    // OpeningHours::text(), whose output parse() therefore has to accept.
    settings.hours = *site::OpeningHours::parse(hours, ignored);
    return std::nullopt;
}

}  // namespace

// The values are ready to stand after "name = ". Zone and corners are quoted because they hold
// commas or spaces and must stay one value; numbers and true/false stand bare.
std::vector<std::pair<std::string, std::string>> siteSettingValues(const site::Site& site) {
    return {{"near", site::formatMetres(site.near)},
            {"far", site::formatMetres(site.far)},
            {"zone", "\"" + site::formatZone(site.zone) + "\""},
            {"mirror", site.mirror ? "true" : "false"},
            {"corners", "\"" + site::formatCorners(site.corners) + "\""}};
}

// Index 1 gives the keys ending in "-2". Index 0 would give "-1", which no option is called, so
// camera 1 goes through siteSettingValues instead.
std::vector<std::pair<std::string, std::string>> cameraSiteSettingValues(const site::Site& site, std::size_t index) {
    const std::string n = "-" + std::to_string(index + 1);
    return {{"zone" + n, "\"" + site::formatZone(site.zone) + "\""},
            {"mirror" + n, site.mirror ? "true" : "false"},
            {"corners" + n, "\"" + site::formatCorners(site.corners) + "\""}};
}

// Index 1 is laterSites[0]. An index of kMaxCameras or more makes at() throw std::out_of_range
// rather than touch other memory.
site::Site& cameraSite(Settings& settings, std::size_t index) {
    return index == 0 ? settings.site : settings.laterSites.at(index - 1);
}

const site::Site& cameraSite(const Settings& settings, std::size_t index) {
    return index == 0 ? settings.site : settings.laterSites.at(index - 1);
}

std::optional<int> parseSettings(int argc, const char* const* argv, Settings& settings, std::ostream& out,
                                 std::ostream& err) {
    // parseInto fills both strings for status 2. After --help or --version the text has already
    // gone to `out`, so nothing is written to `err`.
    std::string error, usage;
    std::optional<int> status = parseInto(argc, argv, settings, out, error, usage);
    if (status && *status != 0) err << "snowscene: " << error << "\n\n" << usage;
    return status;
}

std::string defaultSettingsFile() {
    // A variable that is set but empty counts as not set, here and for HOME below.
    if (const char* state = std::getenv("STATE_DIRECTORY"); state && *state) {
        // systemd lists one folder per StateDirectory=, separated by colons.
        const std::string folders(state);
        // "/var/lib/a:/var/lib/b" gives "/var/lib/a/settings.ini". Without a colon find() returns
        // npos and substr takes the whole text.
        return folders.substr(0, folders.find(':')) + "/settings.ini";
    }
    // A relative path is passed over and HOME is tried next, so the file's place does not depend
    // on the working folder.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/') {
        return std::string(config) + "/snowscene/settings.ini";
    }
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.config/snowscene/settings.ini";
    return "";
}

bool reloadSettings(const std::vector<std::string>& args, Settings& settings, std::string& error) {
    // The parser takes the first entry for the program's name, which `args` leaves out. The other
    // pointers borrow from `args`, which outlives the call.
    std::vector<const char*> argv{"snowscene"};
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    // Starts from the defaults, not from the running settings, so a line deleted from the file
    // goes back to its default on reload.
    Settings loaded;
    std::ostringstream out;
    std::string usage;
    if (parseInto(static_cast<int>(argv.size()), argv.data(), loaded, out, error, usage)) {
        // Any returned status means failure here, 0 included. Only status 0 leaves `error` empty,
        // and its help text stays unread in `out`.
        if (error.empty()) error = "the command line asks for help or the version";
        return false;
    }
    // Resolved before the hand-over, so the caller gets the resolved folder and not the text from
    // the command line or file.
    loaded.dataFolder = resolveDataFolder(loaded.dataFolder);
    settings = loaded;
    return true;
}

std::string settingsNeedingRestart(const Settings& running, const Settings& loaded) {
    std::string names;
    // Adds the separator before every name but the first: a changed windowed and volume give
    // "windowed, volume".
    const auto note = [&names](bool differs, const char* name) {
        if (!differs) return;
        if (!names.empty()) names += ", ";
        names += name;
    };
    note(running.windowed != loaded.windowed, "windowed");
    note(running.width != loaded.width || running.height != loaded.height, "size");
    // The lists are compared through their text form, the same form that --camera takes.
    note(cameraListText(running.cameras) != cameraListText(loaded.cameras), "camera");
    note(running.configPath != loaded.configPath, "config");
    note(running.dataFolder != loaded.dataFolder, "data");
    note(running.volume != loaded.volume, "volume");
    note(running.mute != loaded.mute, "mute");
    return names;
}
