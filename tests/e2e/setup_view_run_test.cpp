// The set-up view of the real program under Xvfb: a corner dragged with the mouse and values
// stepped with keys are written with w into the settings file, which keeps its other lines and
// reads back with the new values; then s leaves the view and Escape ends the program.

#include "SceneProcess.h"
#include "Display.h"
#include "Settings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool waitForLine(SceneProcess& scene, const std::string& line, std::chrono::seconds limit) {
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < giveUp) {
        if (scene.output().find(line) != std::string::npos) return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

TEST(SetupView, ADraggedCornerAndSteppedValuesAreWrittenAndReadBack) {
    if (!haveDisplay()) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    SceneWorkDir dir;
    for (const char* folder : {"bgs", "flakes", "sfx"}) dir.linkMedia(folder);
    dir.copyCameraConfig();
    const std::string original = "# the station's screen\nmute = true\n; a note the installer left\nfar = 4\n";
    dir.writeFile("site.toml", original);
    SceneProcess scene(dir, {"SNOWSCENE_VIRTUAL_SCRIPT=people"},
                       {"--windowed", "--size", "800x600", "--settings", "site.toml", "--setup"});
    ASSERT_TRUE(scene.waitForWindow(60000)) << scene.output();
    std::this_thread::sleep_for(2s);  // the window mapped and drawing

    // The top-right corner, grabbed 10 pixels off, goes to (600, 100); the press far from every
    // corner after it grabs nothing and moves nothing.
    scene.drag(790, 6, 600, 100);
    scene.drag(400, 300, 300, 200);
    scene.pressKey("N");
    scene.pressKey("N");
    scene.pressKey("f");
    scene.pressKey("m");
    scene.pressKey("w");
    ASSERT_TRUE(waitForLine(scene, "Set-up written to site.toml", 20s)) << scene.output();

    const std::string written = readFile(dir.path() + "/site.toml");
    EXPECT_EQ(written,
              "# the station's screen\nmute = true\n; a note the installer left\nfar = 3.9\nnear = 0.2\n"
              "zone = \"0,0,1,1\"\nmirror = true\ncorners = \"0,0 0.75,0.1667 1,1 0,1\"\n");

    const std::string path = dir.path() + "/site.toml";
    const char* argv[] = {"snowscene", "--settings", path.c_str()};
    Settings read;
    std::ostringstream out, err;
    ASSERT_FALSE(parseSettings(3, argv, read, out, err).has_value()) << err.str();
    EXPECT_EQ(read.site.corners[1].x, 0.75);
    EXPECT_EQ(read.site.corners[1].y, 0.1667);
    EXPECT_EQ(read.site.corners[0].x, 0.0);
    EXPECT_EQ(read.site.near, 0.2);
    EXPECT_EQ(read.site.far, 3.9);
    EXPECT_TRUE(read.site.mirror);
    EXPECT_TRUE(read.mute);

    scene.pressKey("s");
    scene.pressKey("Escape");
    EXPECT_EQ(scene.waitForExit(20000), 0) << scene.output();
}

TEST(SetupView, WithNoSettingsFileNamedWriteGoesToTheDefaultFileWhichTheNextStartReads) {
    if (!haveDisplay()) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    SceneWorkDir dir;
    for (const char* folder : {"bgs", "flakes", "sfx"}) dir.linkMedia(folder);
    dir.copyCameraConfig();
    // SceneProcess gives the program XDG_CONFIG_HOME in the work folder; the folder is not there yet.
    const std::string defaultFile = dir.path() + "/config/snowscene/settings.ini";
    SceneProcess scene(dir, {"SNOWSCENE_VIRTUAL_SCRIPT=empty"}, {"--windowed", "--size", "640x480", "--mute"});
    ASSERT_TRUE(scene.waitForWindow(60000)) << scene.output();
    scene.pressKey("w");  // not in the set-up view: nothing
    scene.pressKey("s");
    scene.pressKey("m");
    scene.pressKey("w");
    ASSERT_TRUE(waitForLine(scene, "Set-up written to " + defaultFile, 20s)) << scene.output();
    scene.pressKey("Escape");
    EXPECT_EQ(scene.waitForExit(20000), 0) << scene.output();
    const std::string console = scene.output();
    EXPECT_EQ(console.find("Set-up written"), console.rfind("Set-up written"))
        << "written once, for the one w in the view";
    EXPECT_NE(readFile(defaultFile).find("mirror = true"), std::string::npos) << readFile(defaultFile);

    // The next start, with no file named, reads it.
    setenv("XDG_CONFIG_HOME", (dir.path() + "/config").c_str(), 1);
    unsetenv("STATE_DIRECTORY");
    const char* argv[] = {"snowscene"};
    Settings read;
    std::ostringstream out, err;
    ASSERT_FALSE(parseSettings(1, argv, read, out, err).has_value()) << err.str();
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(read.settingsFile, defaultFile);
    EXPECT_TRUE(read.site.mirror);
}

TEST(SetupView, WithTwoCamerasTabChoosesTheCameraEditedAndWriteKeepsEveryCamerasKeys) {
    if (!haveDisplay()) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    SceneWorkDir dir;
    for (const char* folder : {"bgs", "flakes", "sfx"}) dir.linkMedia(folder);
    dir.copyCameraConfig();
    dir.writeFile("wall.toml", "mute = true\n");
    // 800 x 600: each picture 400 x 300 in its half, from y 150 to 450. Two cameras that are not
    // the virtual wall's views (auto finds no real camera here and opens the virtual room), so
    // they stand in equal shares.
    SceneProcess scene(
        dir, {"SNOWSCENE_VIRTUAL_SCRIPT=people"},
        {"--windowed", "--size", "800x600", "--camera", "virtual,auto", "--settings", "wall.toml", "--setup"});
    ASSERT_TRUE(scene.waitForWindow(60000)) << scene.output();
    std::this_thread::sleep_for(2s);

    // Camera 2's top-right corner, at (800, 150), goes to (700, 120); its mirror goes on.
    scene.pressKey("Tab");
    scene.drag(792, 154, 700, 120);
    scene.pressKey("m");
    // Camera 1's top-left corner, at (0, 150), is camera 2's no more: back on camera 1 it moves.
    scene.pressKey("1");
    scene.drag(4, 152, 40, 160);
    scene.pressKey("w");
    ASSERT_TRUE(waitForLine(scene, "Set-up written to wall.toml", 20s)) << scene.output();
    scene.pressKey("Escape");
    EXPECT_EQ(scene.waitForExit(20000), 0) << scene.output();

    const std::string written = readFile(dir.path() + "/wall.toml");
    for (const char* line :
         {"mirror = false\n", "corners = \"0.05,0.2667 0.5,0.25 0.5,0.75 0,0.75\"\n", "zone-2 = \"0,0,1,1\"\n",
          "mirror-2 = true\n", "corners-2 = \"0.5,0.25 0.875,0.2 1,0.75 0.5,0.75\"\n"}) {
        EXPECT_NE(written.find(line), std::string::npos) << line << " in\n" << written;
    }
    const std::string path = dir.path() + "/wall.toml";
    const char* argv[] = {"snowscene", "--settings", path.c_str()};
    Settings read;
    std::ostringstream out, err;
    ASSERT_FALSE(parseSettings(3, argv, read, out, err).has_value()) << err.str();
    EXPECT_TRUE(read.laterSites[0].mirror);
    EXPECT_FALSE(read.site.mirror);
    EXPECT_EQ(read.laterSites[0].corners[1].x, 0.875);
    EXPECT_EQ(read.site.corners[0].x, 0.05);
}

}  // namespace
