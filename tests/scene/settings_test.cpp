// The operator's options and settings file, parsed as main() parses them, without a window;
// and the data folder root that --data sets, as the loaders see it.

#include "MediaLibrary.h"
#include "Settings.h"
#include "SiteText.h"
#include "TempFolder.h"
#include "ofAudioDevice.h"
#include "ofUtils.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs parseSettings on argument lists and small files, and checks the resulting settings, exit
// status and exact messages. The parse helper gathers one run's results in this struct, and most
// option cases are tables of arguments with what they should give. Scratch supplies files and
// folders that really exist, because the parser refuses paths that do not. The last two tests
// leave the parser and check how the data folder root is joined to paths and how the volume
// reaches the loaded sounds. That root is shared by the whole process, so they set it back to
// "data" when they finish.
struct Parsed {
    std::optional<int> status;
    Settings settings;
    std::string out, err;
    std::string firstErrorLine() const { return err.substr(0, err.find('\n')); }
};

// The settings in the result start at their defaults and are filled by parseSettings, so each call
// is independent of the one before. The argument list is taken by value because the program name
// is put in front of it.
Parsed parse(std::vector<std::string> args) {
    args.insert(args.begin(), "snowscene");
    std::vector<const char*> argv;
    // These pointers stay good only while args is left alone, so the list must be complete before
    // the loop starts.
    for (const std::string& a : args) argv.push_back(a.c_str());
    Parsed p;
    std::ostringstream out, err;
    p.status = parseSettings(static_cast<int>(argv.size()), argv.data(), p.settings, out, err);
    // The output is copied into the result because both streams end with this function.
    p.out = out.str();
    p.err = err.str();
    return p;
}

// A throw-away folder with the files a case needs.
class Scratch {
public:
    std::string path(const std::string& name) const { return dir.path(name); }
    // Gives back the full path, so a case can write a file and name it in its arguments in one
    // step.
    std::string write(const std::string& name, const std::string& text) const {
        dir.write(name, text);
        return path(name);
    }
    std::string folder(const std::string& name) const {
        dir.makeFolder(name);
        return path(name);
    }

private:
    // The folder lives as long as the Scratch object, so a test has to keep that object until its
    // last parse is done.
    TempFolder dir{"options-test"};
};

TEST(Options, NoneLeaveEverySettingAsBuilt) {
    Parsed p = parse({});
    EXPECT_FALSE(p.status.has_value());
    EXPECT_EQ(p.out + p.err, "");
    const Settings& s = p.settings;
    EXPECT_FALSE(s.windowed);
    EXPECT_EQ(s.width, 1024);
    EXPECT_EQ(s.height, 768);
    EXPECT_EQ(s.cameras[0].kind, CameraKind::Auto);
    EXPECT_EQ(s.configPath, "");
    EXPECT_EQ(s.dataFolder, "data");
    EXPECT_EQ(s.volume, 1.0f);
    EXPECT_EQ(s.soundVolume(), 1.0f);
    EXPECT_FALSE(s.mute);
    EXPECT_FALSE(s.debug);
    EXPECT_FALSE(s.stats);
}

TEST(Options, EachSetsItsOwnSettingAndNothingElse) {
    Scratch scratch;
    // The configuration, the recording and the media folder must exist before parsing, since
    // missing ones are refused. An empty recording is enough for the parser, and the capital .ONI
    // shows that the case of the ending does not matter.
    const std::string config = scratch.write("Other.xml", "<OpenNI/>");
    const std::string recording = scratch.write("walk.ONI", "");
    const std::string media = scratch.folder("media");
    struct Case {
        std::vector<std::string> args;
        // Applied to fresh defaults, this gives the whole expected result. An option that also
        // changed another compared setting would therefore fail its case.
        std::function<void(Settings&)> expect;  // turns the defaults into what the args give
    };
    // The values include the ends of the ranges: 1 and 16384 for the size, 0 and 5 for the volume.
    // "--size=1X16384" also covers the form with an equals sign and a capital X, and "REAL" shows
    // that camera words may be in capitals. A camera given as 2bc5/0401@1/9 is kept word for word
    // in deviceSource.
    const Case cases[] = {
        {{"--windowed"}, [](Settings& s) { s.windowed = true; }},
        {{"--size", "1280x720"}, [](Settings& s) { s.width = 1280, s.height = 720; }},
        {{"--size=1X16384"}, [](Settings& s) { s.width = 1, s.height = 16384; }},
        {{"--camera", "virtual"}, [](Settings& s) { s.cameras[0].kind = CameraKind::Virtual; }},
        {{"--camera", "REAL"}, [](Settings& s) { s.cameras[0].kind = CameraKind::Real; }},
        {{"--camera", "auto"}, [](Settings&) {}},
        {{"--camera", recording},
         [&](Settings& s) {
             // The whole entry is replaced, so kind and path are set together and the other camera
             // fields stay at their defaults.
             s.cameras[0] = {CameraKind::Recording, recording};
         }},
        {{"--camera", "all"}, [](Settings& s) { s.cameras[0].kind = CameraKind::All; }},
        {{"--camera", "2bc5/0401@1/9"},
         [](Settings& s) { s.cameras[0].kind = CameraKind::Device, s.cameras[0].deviceSource = "2bc5/0401@1/9"; }},
        {{"--config", config}, [&](Settings& s) { s.configPath = config; }},
        {{"--data", media}, [&](Settings& s) { s.dataFolder = media; }},
        {{"--volume", "0.5"}, [](Settings& s) { s.volume = 0.5f; }},
        {{"--volume", "5"}, [](Settings& s) { s.volume = 5.0f; }},
        {{"--volume", "0"}, [](Settings& s) { s.volume = 0.0f; }},
        {{"--mute"}, [](Settings& s) { s.mute = true; }},
        {{"--debug"}, [](Settings& s) { s.debug = true; }},
        {{"--stats"}, [](Settings& s) { s.stats = true; }},
        {{"--near", "0.8"}, [](Settings& s) { s.site.near = 0.8; }},
        {{"--far", "3.5"}, [](Settings& s) { s.site.far = 3.5; }},
        {{"--zone", "0.1,0.2,0.9,1"},
         [](Settings& s) {
             // The order is left, top, right, bottom, as on the command line.
             s.site.zone = {0.1, 0.2, 0.9, 1};
         }},
        {{"--mirror"}, [](Settings& s) { s.site.mirror = true; }},
        {{"--corners", "0.5,0 1,0 1,1 0.5,1"},
         [](Settings& s) {
             // The corners go round from top-left through top-right and bottom-right to
             // bottom-left. These four cover the right half of the window.
             s.site.corners = {site::Point{0.5, 0}, site::Point{1, 0}, site::Point{1, 1}, site::Point{0.5, 1}};
         }},
        {{"--setup"}, [](Settings& s) { s.setup = true; }},
        {{"--list-cameras"}, [](Settings& s) { s.listCameras = true; }},
    };
    for (const Case& c : cases) {
        // The arguments are added to each message, because the line number of a failed check is
        // the same for every case in the table.
        std::string label = ::testing::PrintToString(c.args);
        Parsed p = parse(c.args);
        // This ends the test at the first case that is refused, since comparing its settings would
        // only add noise.
        ASSERT_FALSE(p.status.has_value()) << label << ": " << p.err;
        Settings expected;
        c.expect(expected);
        const Settings& s = p.settings;
        EXPECT_EQ(s.windowed, expected.windowed) << label;
        EXPECT_EQ(s.width, expected.width) << label;
        EXPECT_EQ(s.height, expected.height) << label;
        EXPECT_EQ(s.cameras[0].kind, expected.cameras[0].kind) << label;
        EXPECT_EQ(s.cameras[0].recordingPath, expected.cameras[0].recordingPath) << label;
        EXPECT_EQ(s.cameras[0].deviceSource, expected.cameras[0].deviceSource) << label;
        EXPECT_EQ(s.configPath, expected.configPath) << label;
        EXPECT_EQ(s.dataFolder, expected.dataFolder) << label;
        EXPECT_EQ(s.volume, expected.volume) << label;
        EXPECT_EQ(s.mute, expected.mute) << label;
        EXPECT_EQ(s.debug, expected.debug) << label;
        EXPECT_EQ(s.stats, expected.stats) << label;
        EXPECT_EQ(s.site.near, expected.site.near) << label;
        EXPECT_EQ(s.site.far, expected.site.far) << label;
        // Zone and corners are compared in their written form, which also makes a failure easy to
        // read.
        EXPECT_EQ(site::formatZone(s.site.zone), site::formatZone(expected.site.zone)) << label;
        EXPECT_EQ(s.site.mirror, expected.site.mirror) << label;
        EXPECT_EQ(site::formatCorners(s.site.corners), site::formatCorners(expected.site.corners)) << label;
        EXPECT_EQ(s.setup, expected.setup) << label;
        EXPECT_EQ(s.listCameras, expected.listCameras) << label;
        // None of the cases names a settings file, so the default path must be recorded whatever
        // other option is given.
        EXPECT_EQ(s.settingsFile, defaultSettingsFile()) << label;
    }
}

TEST(Options, MuteSilencesWhateverTheVolume) {
    // Muting takes effect in soundVolume, which gives 0 although a volume of 3 was asked for. The
    // order of the two options plays no part in that.
    EXPECT_EQ(parse({"--mute", "--volume", "3"}).settings.soundVolume(), 0.0f);
    EXPECT_EQ(parse({"--volume", "3"}).settings.soundVolume(), 3.0f);
}

TEST(Options, BadInputIsRefusedWithOneLineAndTheUsage) {
    Scratch scratch;
    // A plain file that exists, given to --data below to show that existing is not enough and it
    // must be a folder.
    const std::string file = scratch.write("file.txt", "");
    struct Case {
        std::vector<std::string> args;
        std::string line;
    };
    // Each case sits just outside a rule. Sizes of 0 and 16385 miss the range 1 to 16384 by one,
    // 5.01 is just over the top volume, and "0.5dB" and "3m" begin with a number but do not end
    // there. Near and far are also checked against each other: equal values are refused, and
    // --near 12 fails alone because far is 10 by default. Those messages carry no option name,
    // since the fault lies in the pair.
    const Case cases[] = {
        {{"--fullscreen"}, "snowscene: The following argument was not expected: --fullscreen"},
        {{"now"}, "snowscene: The following argument was not expected: now"},
        {{"--size", "1024"},
         "snowscene: --size: must be WIDTHxHEIGHT in pixels (1 to 16384 each), like 1280x720, not \"1024\""},
        {{"--size", "0x768"},
         "snowscene: --size: must be WIDTHxHEIGHT in pixels (1 to 16384 each), like 1280x720, not \"0x768\""},
        {{"--size", "16385x10"},
         "snowscene: --size: must be WIDTHxHEIGHT in pixels (1 to 16384 each), like 1280x720, not \"16385x10\""},
        {{"--size", "-5x10"},
         "snowscene: --size: must be WIDTHxHEIGHT in pixels (1 to 16384 each), like 1280x720, not \"-5x10\""},
        {{"--size", "800x600x2"},
         "snowscene: --size: must be WIDTHxHEIGHT in pixels (1 to 16384 each), like 1280x720, not \"800x600x2\""},
        {{"--size"}, "snowscene: --size: needs a value"},
        {{"--camera", "kinect"},
         "snowscene: --camera: camera must be auto, real, virtual, all, a .oni recording or a camera as --list-cameras "
         "prints it (VID/PID@BUS/ADDR or SCHEME://...), not \"kinect\""},
        {{"--camera", "1d27/0600"},
         "snowscene: --camera: camera must be auto, real, virtual, all, a .oni recording or a camera as --list-cameras "
         "prints it (VID/PID@BUS/ADDR or SCHEME://...), not \"1d27/0600\""},
        {{"--camera", scratch.path("none.oni")}, "snowscene: --camera: no such recording: " + scratch.path("none.oni")},
        {{"--config", scratch.path("none.xml")}, "snowscene: --config: no such file: " + scratch.path("none.xml")},
        {{"--config", scratch.path("")}, "snowscene: --config: no such file: " + scratch.path("")},
        {{"--data", file}, "snowscene: --data: no such folder: " + file},
        {{"--volume", "loud"}, "snowscene: --volume: must be a number from 0 to 5, not \"loud\""},
        {{"--volume", "-0.1"}, "snowscene: --volume: must be a number from 0 to 5, not \"-0.1\""},
        {{"--volume", "5.01"}, "snowscene: --volume: must be a number from 0 to 5, not \"5.01\""},
        {{"--volume", "nan"}, "snowscene: --volume: must be a number from 0 to 5, not \"nan\""},
        {{"--volume", "0.5dB"}, "snowscene: --volume: must be a number from 0 to 5, not \"0.5dB\""},
        {{"--settings", scratch.path("none.toml")}, "snowscene: --settings: cannot read " + scratch.path("none.toml")},
        {{"--near", "-0.5"}, "snowscene: --near: must be metres from the camera, 0 or more, like 0.8, not \"-0.5\""},
        {{"--far", "0"}, "snowscene: --far: must be metres from the camera, above 0, like 3.5, not \"0\""},
        {{"--far", "3m"}, "snowscene: --far: must be metres from the camera, above 0, like 3.5, not \"3m\""},
        {{"--near", "3", "--far", "2"}, "snowscene: near must be below far (near 3, far 2)"},
        {{"--near", "2", "--far", "2"}, "snowscene: near must be below far (near 2, far 2)"},
        {{"--near", "12"}, "snowscene: near must be below far (near 12, far 10)"},
        {{"--zone", "0.5,0,0.5,1"},
         "snowscene: --zone: the zone is empty: left must be below right, top below bottom, not \"0.5,0,0.5,1\""},
        {{"--zone", "0,0,1.5,1"}, "snowscene: --zone: the zone must lie inside 0-1, not \"0,0,1.5,1\""},
        {{"--zone", "0 0 1 1"}, "snowscene: --zone: must be LEFT,TOP,RIGHT,BOTTOM in fractions 0-1, not \"0 0 1 1\""},
        {{"--corners", "0,0 1,0 0,1 1,1"},
         "snowscene: --corners: the corners cross or fold: give top-left, top-right, bottom-right, bottom-left "
         "around a convex shape, not \"0,0 1,0 0,1 1,1\""},
        {{"--corners", "0,0 1,0 1,1"},
         "snowscene: --corners: must be four X,Y pairs in window fractions, separated by spaces, like \"0,0 1,0 1,1 "
         "0,1\", not \"0,0 1,0 1,1\""},
    };
    for (const Case& c : cases) {
        std::string label = ::testing::PrintToString(c.args);
        Parsed p = parse(c.args);
        // An empty status is not equal to 2, so input that was wrongly accepted fails here as
        // well.
        EXPECT_EQ(p.status, 2) << label;
        EXPECT_EQ(p.firstErrorLine(), c.line) << label;
        // The newline before Usage is part of the search, so the usage must start on a line of its
        // own below the error.
        EXPECT_NE(p.err.find("\nUsage: snowscene [OPTIONS]\n"), std::string::npos) << label;
        // Errors and usage go to the error stream alone. Only help and version write to the normal
        // output.
        EXPECT_EQ(p.out, "") << label;
    }
}

TEST(Options, HelpAndVersionEndAtOnceWithStatusZero) {
    Parsed help = parse({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    // Besides the options, the help must show a sample line for the settings file and the keys of
    // the set-up view. A change to its wording has to be made here too.
    for (const char* option : {"--windowed",
                               "--size WxH",
                               "--camera auto|real|virtual|FILE.oni",
                               "--config FILE",
                               "--data DIR",
                               "--volume V",
                               "--mute",
                               "--debug",
                               "--stats",
                               "--settings FILE",
                               "--version",
                               "--near M",
                               "--far M",
                               "--zone L,T,R,B",
                               "--mirror",
                               "--corners \"X,Y X,Y X,Y X,Y\"",
                               "--setup",
                               "corners = \"0,0 1,0 1,1 0,1\"",
                               "m mirror, n/N near and f/F far",
                               "w writes",
                               "s leaves"}) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }
    EXPECT_NE(help.out.find("d shows or hides the camera view"), std::string::npos);
    // The short form must give exactly the same text as the long one.
    EXPECT_EQ(parse({"-h"}).out, help.out);

    Parsed version = parse({"--version"});
    EXPECT_EQ(version.status, 0);
    // The macro must be a string literal, because the compiler joins it with the text on either
    // side.
    EXPECT_EQ(version.out, "snowscene " SNOWSCENE_VERSION "\n");
}

TEST(SettingsFile, GivesTheSameSettingsAsTheOptionsInEitherFormat) {
    Scratch scratch;
    const std::string media = scratch.folder("media");
    // TOML comments start with # and text values stand in quotes. The data folder must exist,
    // because a path from the file is checked like one from the command line.
    const std::string toml = scratch.write("a.toml",
                                           "# at the station\nwindowed = true\nsize = \"800x600\"\n"
                                           "camera = \"virtual\"\nvolume = 0.25\ndebug = true\n"
                                           "data = \"" +
                                               media + "\"\n");
    // The same parser takes the INI style, with comments after a semicolon and the size without
    // quotes.
    const std::string ini = scratch.write("a.ini", "; at the station\nmute=true\nsize=640x480\nstats=true\n");
    Parsed fromToml = parse({"--settings", toml});
    ASSERT_FALSE(fromToml.status.has_value()) << fromToml.err;
    EXPECT_TRUE(fromToml.settings.windowed);
    EXPECT_EQ(fromToml.settings.width, 800);
    EXPECT_EQ(fromToml.settings.height, 600);
    EXPECT_EQ(fromToml.settings.cameras[0].kind, CameraKind::Virtual);
    EXPECT_EQ(fromToml.settings.volume, 0.25f);
    EXPECT_TRUE(fromToml.settings.debug);
    EXPECT_EQ(fromToml.settings.dataFolder, media);
    // The TOML file says nothing of mute or stats, so both stay at their defaults.
    EXPECT_FALSE(fromToml.settings.mute);
    EXPECT_FALSE(fromToml.settings.stats);

    Parsed fromIni = parse({"--settings", ini});
    ASSERT_FALSE(fromIni.status.has_value()) << fromIni.err;
    EXPECT_TRUE(fromIni.settings.mute);
    EXPECT_EQ(fromIni.settings.width, 640);
    EXPECT_FALSE(fromIni.settings.windowed);
    EXPECT_TRUE(fromIni.settings.stats);

    // The command line wins over the file; what it does not name still comes from the file.
    Parsed both = parse({"--size", "1920x1080", "--settings", toml});
    ASSERT_FALSE(both.status.has_value()) << both.err;
    // --size stands before --settings here, so it wins because it is on the command line and not
    // because it was read last.
    EXPECT_EQ(both.settings.width, 1920);
    EXPECT_TRUE(both.settings.windowed);
}

TEST(SettingsFile, UnknownNamesAndBadValuesAreRefusedLikeOptions) {
    Scratch scratch;
    // An unknown name is refused and not skipped, so a slip like "windowd" cannot leave a setting
    // silently unused.
    const std::string typo = scratch.write("typo.toml", "windowd = true\n");
    const std::string bad = scratch.write("bad.toml", "volume = 11\n");
    Parsed p = parse({"--settings", typo});
    EXPECT_EQ(p.status, 2);
    EXPECT_EQ(p.firstErrorLine(), "snowscene: settings file " + typo + ": unknown setting \"windowd\"");
    // Listing the cameras ends the program: a file that held it would end every start.
    const std::string listing = scratch.write("listing.toml", "list-cameras = true\n");
    p = parse({"--settings", listing});
    EXPECT_EQ(p.status, 2);
    EXPECT_EQ(p.firstErrorLine(), "snowscene: settings file " + listing +
                                      ": list-cameras: This option is not allowed in a configuration file");
    // Even a section with the program's own name is refused, and the message says where the
    // settings belong.
    const std::string section = scratch.write("section.toml", "[snowscene]\nmute = true\n");
    p = parse({"--settings", section});
    EXPECT_EQ(p.status, 2);
    EXPECT_EQ(p.firstErrorLine(),
              "snowscene: settings file " + section + ": put every setting at the top, in no [section]");
    p = parse({"--settings", bad});
    EXPECT_EQ(p.status, 2);
    // A bad value is reported under the option's name without the path of the file, unlike an
    // unknown name, whose message gives the path.
    EXPECT_EQ(p.firstErrorLine(), "snowscene: --volume: must be a number from 0 to 5, not \"11\"");
}

TEST(SettingsFile, SiteValuesComeFromTheFileAndBadOnesAreRefused) {
    Scratch scratch;
    // Zone and corners are single strings in the file, written just as the options take them,
    // while near, far and the switches are plain TOML values.
    const std::string good = scratch.write("site.toml",
                                           "near = 0.8\nfar = 3.5\nzone = \"0.1,0,0.9,1\"\nmirror = true\n"
                                           "corners = \"0.5,0 1,0 1,1 0.5,1\"\nsetup = true\n");
    Parsed p = parse({"--settings", good});
    ASSERT_FALSE(p.status.has_value()) << p.err;
    // The path is kept as it was named, in place of the default one.
    EXPECT_EQ(p.settings.settingsFile, good);
    EXPECT_EQ(p.settings.site.near, 0.8);
    EXPECT_EQ(p.settings.site.far, 3.5);
    EXPECT_EQ(site::formatZone(p.settings.site.zone), "0.1,0,0.9,1");
    EXPECT_TRUE(p.settings.site.mirror);
    EXPECT_EQ(site::formatCorners(p.settings.site.corners), "0.5,0 1,0 1,1 0.5,1");
    EXPECT_TRUE(p.settings.setup);

    struct Case {
        std::string text;
        // Left empty to mark the case that runs with --near 5 added. Its expected message is
        // written out in the loop.
        std::string line;
    };
    // The first file contradicts itself with near 4 and far 3. The second is good alone and fails
    // only beside --near 5, which shows that the pair is compared after the file and the command
    // line have been put together. The last lists the two top corners in the wrong order, so the
    // shape folds over.
    const Case cases[] = {
        {"near = 4\nfar = 3\n", "snowscene: near must be below far (near 4, far 3)"},
        {"far = 3\n", ""},  // with --near 5 below: the command line and the file meet
        {"zone = \"0,0,0,0\"\n",
         "snowscene: --zone: the zone is empty: left must be below right, top below bottom, not \"0,0,0,0\""},
        {"corners = \"1,0 0,0 0,1 1,1\"\n",
         "snowscene: --corners: the corners cross or fold: give top-left, top-right, bottom-right, bottom-left "
         "around a convex shape, not \"1,0 0,0 0,1 1,1\""},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The counter gives each case a file of its own, bad0.toml, bad1.toml and so on, so the
        // label and path belong to one text.
        const std::string file = scratch.write("bad" + std::to_string(n++) + ".toml", c.text);
        Parsed bad = c.line.empty() ? parse({"--near", "5", "--settings", file}) : parse({"--settings", file});
        EXPECT_EQ(bad.status, 2) << c.text;
        EXPECT_EQ(bad.firstErrorLine(), c.line.empty() ? "snowscene: near must be below far (near 5, far 3)" : c.line)
            << c.text;
    }
}

// The data folder root: every relative path the loaders are given lands under it once.
TEST(DataPathRoot, PutsRelativePathsUnderTheFolderOnce) {
    struct Case {
        std::string root, path, expected;
    };
    // A path that already starts with the root is left alone, so joining twice does no harm:
    // data/bgs/a.png stays as it is under data. Absolute paths are left alone too. Only the
    // current root counts as a prefix, so under media the path data/bgs becomes media/data/bgs.
    // Slashes at the end of the root are dropped, /srv/show// giving /srv/show/flakes, while the
    // root / still gives /bgs.
    const Case cases[] = {
        {"data", "bgs", "data/bgs"},
        {"data", "data/bgs/a.png", "data/bgs/a.png"},
        {"data", "/srv/bgs", "/srv/bgs"},
        {"media", "bgs", "media/bgs"},
        {"media/", "bgs", "media/bgs"},
        {"media", "media/sfx/a.wav", "media/sfx/a.wav"},
        {"media", "data/bgs", "media/data/bgs"},
        {"/srv/show", "flakes", "/srv/show/flakes"},
        {"/srv/show//", "flakes", "/srv/show/flakes"},
        {"/", "bgs", "/bgs"},
        {"", "bgs", "./bgs"},
    };
    for (const Case& c : cases) {
        // The root is global, so each case sets its own before asking for the path.
        ofSetDataPathRoot(c.root);
        EXPECT_EQ(ofToDataPath(c.path), c.expected) << c.root << " " << c.path;
    }
    // Puts back the usual root, since later tests in the same process would otherwise resolve
    // their paths under the last one in the table.
    ofSetDataPathRoot("data");
}

void writeSilence(const std::string& path) {
    // 16-bit mono PCM WAV, 0.1 s of silence.
    const uint32_t frames = 4410, bytes = frames * 2;
    std::ofstream out(path, std::ios::binary);
    // Both helpers write the number as it lies in memory. WAV fields are little-endian, so the
    // header comes out right on a little-endian machine.
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out << "RIFF";
    // This field counts what follows it: 36 bytes of header and 4410 * 2 = 8820 bytes of sound, so
    // 8856. The whole file is 8 bytes longer.
    u32(36 + bytes);
    out << "WAVEfmt ";
    // In order: a format block of 16 bytes, PCM, one channel, 44100 frames a second, 88200 bytes a
    // second (44100 * 2), 2 bytes a frame and 16 bits a sample. These must agree with each other
    // if the sample format is ever changed.
    u32(16), u16(1), u16(1), u32(44100), u32(88200), u16(2), u16(16);
    out << "data";
    u32(bytes);
    // Zero is silence in signed 16-bit samples. The length must match the count written just
    // before it.
    out << std::string(bytes, '\0');
}

// The sounds as the scene loads them from the data folder: scaled by --volume, and with
// --mute (a factor of 0) none at all, so no audio device is ever opened.
TEST(SoundVolume, ScalesTheImpactLevelAndMuteOpensNoDevice) {
    Scratch scratch;
    const std::string media = scratch.folder("media");
    // The parent folder is made first. The folders for backgrounds and flakes stay empty, since
    // only the sounds matter here.
    scratch.folder("media/bgs");
    scratch.folder("media/flakes");
    scratch.folder("media/sfx");
    writeSilence(scratch.path("media/sfx/a.wav"));
    writeSilence(scratch.path("media/sfx/b.wav"));
    // The loader is given no folder, so it finds the files through this root, which must be set
    // before the first load.
    ofSetDataPathRoot(media);

    ofxDirList dirList;
    std::vector<ofImage> backgrounds, flakes;
    std::vector<ofSoundPlayer*> sounds;
    // The muted load has to come first. After a load with sound, the session could no longer show
    // that muting alone leaves the device closed.
    loadSceneMedia(dirList, backgrounds, flakes, sounds, false, 0.0f);
    EXPECT_TRUE(sounds.empty());
    EXPECT_EQ(ofAudioDevice::session(), 0u) << "muted, yet the audio device was opened";

    // The factor scales a base level of 0.2, so 1 gives 0.2 and 2.5 gives 0.5.
    for (float factor : {1.0f, 2.5f}) {
        loadSceneMedia(dirList, backgrounds, flakes, sounds, false, factor);
        // One player for each of the two WAV files. The test stops here on another count, before
        // it looks at the players.
        ASSERT_EQ(sounds.size(), 2u);
        for (ofSoundPlayer* sound : sounds) {
            EXPECT_TRUE(sound->bLoadedOk);
            EXPECT_FLOAT_EQ(sound->getVolume(), 0.2f * factor);
            // The vector holds plain pointers and does not free them, so the test deletes each
            // player itself.
            delete sound;
        }
        // Without this the deleted players would still be in the vector when it is passed to the
        // next load.
        sounds.clear();
    }
    // The sound system is shut down only after the last player has been deleted.
    ofSoundShutdown();
    ofSetDataPathRoot("data");
}

}  // namespace
