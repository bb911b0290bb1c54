// Several cameras in the operator's settings: the --camera list, camera 2's own keys read from
// the options and the file, written back by the set-up view's writer and read again.

#include "CameraList.h"
#include "Settings.h"
#include "SettingsWriter.h"
#include "SiteText.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// An empty status means the settings were read and the program may go on; 2 means they were
// refused. err keeps only the first line of the error output.
struct Parsed {
    std::optional<int> status;
    Settings settings;
    std::string err;
};

Parsed parse(std::vector<std::string> args) {
    args.insert(args.begin(), "snowscene");
    // The pointers refer to the strings in args, so they are collected only after the program name
    // has been inserted. A later insert could move the strings and leave the pointers dangling.
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    Parsed p;
    std::ostringstream out, err;
    p.status = parseSettings(static_cast<int>(argv.size()), argv.data(), p.settings, out, err);
    // Without a line break find returns npos, and substr then keeps the whole text.
    p.err = err.str().substr(0, err.str().find('\n'));
    return p;
}

TEST(CameraList, ReadsSourcesLeftToRightAndRefusesBadLists) {
    struct Case {
        const char* text;
        std::vector<CameraChoice> cameras;  // empty: refused
        const char* error;
    };
    // Spaces around a name and upper case are accepted, but an empty name between commas is
    // refused, also at either end. Five virtual cameras break both limits, and the total of 4 is
    // the one reported.
    const Case cases[] = {
        {"auto", {{CameraKind::Auto, ""}}, ""},
        {"virtual,virtual", {{CameraKind::Virtual, ""}, {CameraKind::Virtual, ""}}, ""},
        {"real, virtual", {{CameraKind::Real, ""}, {CameraKind::Virtual, ""}}, ""},
        {"a.oni,REAL,b.ONI",
         {{CameraKind::Recording, "a.oni"}, {CameraKind::Real, ""}, {CameraKind::Recording, "b.ONI"}},
         ""},
        {"virtual,virtual,virtual,real",
         {{CameraKind::Virtual, ""}, {CameraKind::Virtual, ""}, {CameraKind::Virtual, ""}, {CameraKind::Real, ""}},
         ""},
        {"all,2bc5/0401@1/9", {{CameraKind::All, ""}, {CameraKind::Device, ""}}, ""},
        {"virtual,virtual,virtual,virtual", {}, "names 4 virtual cameras, the virtual wall has at most 3"},
        {"virtual,virtual,virtual,virtual,virtual", {}, "names 5 cameras, at most 4 are shown"},
        {"virtual,", {}, "names an empty camera in \"virtual,\": sources are separated by single commas"},
        {",virtual", {}, "names an empty camera in \",virtual\": sources are separated by single commas"},
        {"virtual,,real", {}, "names an empty camera in \"virtual,,real\": sources are separated by single commas"},
        {"", {}, "names an empty camera in \"\": sources are separated by single commas"},
        {"virtual,kinect",
         {},
         "camera must be auto, real, virtual, all, a .oni recording or a camera as --list-cameras prints it "
         "(VID/PID@BUS/ADDR or SCHEME://...), not \"kinect\""},
    };
    for (const Case& c : cases) {
        // Filled with a marker beforehand, so a refused list that had been partly stored would be
        // noticed.
        std::vector<CameraChoice> cameras{{CameraKind::Real, "unchanged"}};
        std::string error;
        const bool read = parseCameraList(c.text, cameras, error);
        ASSERT_EQ(read, !c.cameras.empty()) << c.text << ": " << error;
        if (!read) {
            EXPECT_EQ(error, c.error) << c.text;
            ASSERT_EQ(cameras.size(), 1u) << c.text;  // left as it was
            EXPECT_EQ(cameras[0].recordingPath, "unchanged") << c.text;
            continue;
        }
        ASSERT_EQ(cameras.size(), c.cameras.size()) << c.text;
        for (size_t i = 0; i < cameras.size(); ++i) {
            EXPECT_EQ(cameras[i].kind, c.cameras[i].kind) << c.text << " #" << i;
            EXPECT_EQ(cameras[i].recordingPath, c.cameras[i].recordingPath) << c.text << " #" << i;
        }
        // Writes the list as text and reads it again. The texts are compared with each other and
        // not with the input, since "real, virtual" or "REAL" need not come back in the same
        // spelling.
        std::vector<CameraChoice> again;
        ASSERT_TRUE(parseCameraList(cameraListText(cameras), again, error)) << cameraListText(cameras);
        EXPECT_EQ(cameraListText(again), cameraListText(cameras));
    }
}

// A single camera gets an empty label. Indexes start at 0 and the labels at 1, and a recording is
// named by its path instead of its kind. An empty list is prepared into one automatic camera.
TEST(CameraList, OnlySeveralCamerasAreNamedOnTheConsole) {
    EXPECT_EQ(cameraLabel({CameraChoice{}}, 0), "");
    const std::vector<CameraChoice> two{{CameraKind::Real, ""}, {CameraKind::Recording, "/r/walk.oni"}};
    EXPECT_EQ(cameraLabel(two, 0), "camera 1 (real)");
    EXPECT_EQ(cameraLabel(two, 1), "camera 2 (/r/walk.oni)");
    std::vector<CameraChoice> none;
    prepareCameraList(none);
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].kind, CameraKind::Auto);
}

// The suffix counts from 1 and the index from 0: the keys ending in -2 belong to cameraSite(s, 1)
// and cornersGiven[1].
TEST(CameraOptions, TheListAndCameraTwosKeysComeFromOptionsAndFile) {
    TempFolder dir("camera-options");
    dir.write("two.toml",
              "camera = \"virtual, virtual\"\n"
              "near = 0.5\nfar = 4\n"
              "zone-2 = \"0.1,0,0.9,1\"\n"
              "mirror-2 = true\n"
              "corners-2 = \"0.5,0 1,0 1,1 0.5,1\"\n");
    Parsed fromFile = parse({"--settings", dir.path("two.toml")});
    ASSERT_FALSE(fromFile.status.has_value()) << fromFile.err;
    const Settings& s = fromFile.settings;
    ASSERT_EQ(s.cameras.size(), 2u);
    EXPECT_EQ(s.cameras[1].kind, CameraKind::Virtual);
    const site::Site& second = cameraSite(s, 1);
    EXPECT_EQ(site::formatZone(second.zone), "0.1,0,0.9,1");
    EXPECT_TRUE(second.mirror);
    EXPECT_EQ(site::formatCorners(second.corners), "0.5,0 1,0 1,1 0.5,1");
    EXPECT_EQ(second.near, 0.5);  // near and far are every camera's
    EXPECT_EQ(second.far, 4);
    // Camera 1 keeps its own, untouched by camera 2's.
    EXPECT_FALSE(s.site.mirror);
    EXPECT_EQ(site::formatZone(s.site.zone), "0,0,1,1");
    // This records whether the corners were given at all, which their values alone cannot tell: an
    // unset camera has corners too, its defaults.
    EXPECT_FALSE(s.cornersGiven[0]);
    EXPECT_TRUE(s.cornersGiven[1]);
    EXPECT_FALSE(s.cornersGiven[2]);

    // The options win over the file, camera by camera.
    Parsed both = parse({"--settings", dir.path("two.toml"), "--corners-2", "0.4,0 1,0 1,1 0.4,1", "--zone-3",
                         "0,0.5,1,1", "--camera", "virtual,virtual,virtual"});
    ASSERT_FALSE(both.status.has_value()) << both.err;
    // The list of three replaces the file's two as a whole, while the per-camera keys are merged
    // one by one: corners-2 comes from the options and mirror-2 still from the file.
    EXPECT_EQ(both.settings.cameras.size(), 3u);
    EXPECT_EQ(site::formatCorners(cameraSite(both.settings, 1).corners), "0.4,0 1,0 1,1 0.4,1");
    EXPECT_TRUE(cameraSite(both.settings, 1).mirror);
    EXPECT_EQ(site::formatZone(cameraSite(both.settings, 2).zone), "0,0.5,1,1");

    // Camera 2's values are checked as camera 1's are.
    EXPECT_EQ(parse({"--corners-2", "0,0 1,1 1,0 0,1"}).status, 2);
    // Left and right are both 0.5, so the zone has no width and is refused.
    EXPECT_EQ(parse({"--zone-2", "0.5,0,0.5,1"}).status, 2);
    Parsed tooMany = parse({"--camera", "virtual,virtual,virtual,virtual,virtual"});
    EXPECT_EQ(tooMany.status, 2);
    EXPECT_EQ(tooMany.err, "snowscene: --camera: names 5 cameras, at most 4 are shown");
}

// The file already holds mirror-2 = false, so the writer has to make the new value count over an
// existing key as well as add missing ones.
TEST(CameraOptions, CameraTwosKeysAreWrittenAndReadBack) {
    TempFolder dir("camera-options");
    dir.write("wall.ini", "camera = \"virtual,virtual\"\n# the second camera looks at the door\nmirror-2 = false\n");
    const std::string path = dir.path("wall.ini");
    site::Site second;
    second.zone = {0.2, 0, 1, 1};
    second.mirror = true;
    second.corners = {site::Point{0.45, 0}, site::Point{1, 0}, site::Point{1, 1}, site::Point{0.45, 1}};
    site::Site first;
    first.near = 0.7;
    std::vector<SettingValue> values = siteSettingValues(first);
    // Index 1 yields the keys with the suffix -2. Both cameras' values go into one list and are
    // written in a single call, which returns an empty text on success.
    for (const SettingValue& v : cameraSiteSettingValues(second, 1)) values.push_back(v);
    ASSERT_EQ(writeSettingValues(path, values), "");

    Parsed back = parse({"--settings", path});
    ASSERT_FALSE(back.status.has_value()) << back.err;
    const site::Site& read = cameraSite(back.settings, 1);
    EXPECT_EQ(site::formatZone(read.zone), "0.2,0,1,1");
    EXPECT_TRUE(read.mirror);
    EXPECT_EQ(site::formatCorners(read.corners), "0.45,0 1,0 1,1 0.45,1");
    // second.near was never set; 0.7 arrives through the first camera, because near is one key for
    // all cameras.
    EXPECT_EQ(read.near, 0.7);
    EXPECT_EQ(back.settings.site.near, 0.7);
    // The first site kept its default corners, but writing its values puts the key into the file,
    // and a key that is present counts as given.
    EXPECT_TRUE(back.settings.cornersGiven[0]);  // written, so placed from now on
    EXPECT_TRUE(back.settings.cornersGiven[1]);
}

TEST(CameraOptions, AReloadTakesCameraTwosKeysFromTheFileAsItIsNow) {
    TempFolder dir("camera-options");
    const std::string path = dir.path("wall.toml");
    dir.write("wall.toml", "camera = \"virtual,virtual\"\nmirror-2 = true\n");
    // The same arguments are used for every reload. Only the file behind them changes, so each
    // difference below comes from its contents.
    const std::vector<std::string> commandLine{"--settings", path};
    Settings running;
    std::string error;
    ASSERT_TRUE(reloadSettings(commandLine, running, error)) << error;
    EXPECT_TRUE(cameraSite(running, 1).mirror);
    EXPECT_FALSE(running.cornersGiven[1]);

    dir.write("wall.toml",
              "camera = \"virtual,virtual\"\nzone-2 = \"0,0,0.5,1\"\ncorners-2 = \"0.5,0 1,0 1,1 0.5,1\"\n");
    Settings reloaded;
    ASSERT_TRUE(reloadSettings(commandLine, reloaded, error)) << error;
    EXPECT_FALSE(cameraSite(reloaded, 1).mirror);  // taken out of the file: back to its default
    EXPECT_EQ(site::formatZone(cameraSite(reloaded, 1).zone), "0,0,0.5,1");
    EXPECT_TRUE(reloaded.cornersGiven[1]);
    // Zone, mirror and corners can change while the program runs, so nothing is listed as needing
    // a restart.
    EXPECT_EQ(settingsNeedingRestart(running, reloaded), "");

    // These corners cross over. They are refused although the list now has one camera, so keys of
    // a camera that is not shown are checked too.
    dir.write("wall.toml", "camera = \"virtual\"\ncorners-2 = \"0,0 1,1 1,0 0,1\"\n");
    // Starts as a copy of good settings, to show that a failed reload leaves its target alone. The
    // error names the option form of the key even though the value came from the file.
    Settings refused = reloaded;
    EXPECT_FALSE(reloadSettings(commandLine, refused, error));
    EXPECT_NE(error.find("--corners-2"), std::string::npos) << error;
    EXPECT_EQ(site::formatZone(cameraSite(refused, 1).zone), "0,0,0.5,1");  // nothing changed
    dir.write("wall.toml", "camera = \"virtual\"\n");
    Settings fewer;
    ASSERT_TRUE(reloadSettings(commandLine, fewer, error)) << error;
    // Going from two cameras to one is the change that needs a restart. The zone and corners lost
    // with the second camera are not listed beside it.
    EXPECT_EQ(settingsNeedingRestart(reloaded, fewer), "camera");
}

}  // namespace
