// Writing the settings file as the set-up view does, on real files: other lines stay, values
// change in place, missing ones are added, and a write that cannot happen loses nothing.

#include "Settings.h"
#include "SettingsWriter.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A file that cannot be opened reads as "", the same as an empty one, so a lost file shows up as a
// mismatch against the expected text.
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(SettingsWriter, KeepsOtherLinesReplacesInPlaceAndAppendsWhatIsMissing) {
    TempFolder dir("settings-writer");
    // The lines to be replaced are untidy on purpose: near has trailing blanks, zone is indented
    // with no blanks round its sign. The comment that mentions zone must not be taken for the
    // setting.
    const std::string original =
        "# the shop window\n"
        "windowed = true\n"
        "near = 0.5   \n"
        "\n"
        "; zone below is the door\n"
        "  zone=\"0,0,1,1\"\n"
        "volume = 0.5\n";
    dir.write("site.toml", original);
    const std::string path = dir.path("site.toml");
    // One call covers both ways: near and zone are replaced where they stand, mirror goes to the
    // end. The quotes round the zone are part of the value passed in. An empty result means
    // success.
    ASSERT_EQ(writeSettingValues(path, {{"near", "1.2"}, {"zone", "\"0.1,0,0.9,1\""}, {"mirror", "true"}}), "");
    EXPECT_EQ(readFile(path),
              "# the shop window\n"
              "windowed = true\n"
              "near = 1.2\n"
              "\n"
              "; zone below is the door\n"
              "zone = \"0.1,0,0.9,1\"\n"
              "volume = 0.5\n"
              "mirror = true\n");
    // Nothing left beside it.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) files += entry.is_regular_file();
    EXPECT_EQ(files, 1);
}

TEST(SettingsWriter, MakesAMissingFileAndKeepsAnExistingFilesPermissions) {
    TempFolder dir("settings-writer");
    const std::string fresh = dir.path("new.toml");
    ASSERT_EQ(writeSettingValues(fresh, {{"far", "3"}}), "");
    EXPECT_EQ(readFile(fresh), "far = 3\n");

    dir.write("private.toml", "far = 2\n");
    const std::string kept = dir.path("private.toml");
    // The mode is narrowed before the write, so a writer that swaps in a new file has to carry
    // 0600 over instead of leaving the default mode.
    ASSERT_EQ(chmod(kept.c_str(), 0600), 0);
    ASSERT_EQ(writeSettingValues(kept, {{"far", "4"}}), "");
    struct stat info;
    ASSERT_EQ(stat(kept.c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(readFile(kept), "far = 4\n");
}

// Root writes into read-only folders, so under root the write is made by a child that has
// become nobody.
std::string writeAsAnOrdinaryUser(const std::string& path, const std::vector<SettingValue>& values) {
    if (geteuid() != 0) return writeSettingValues(path, values);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return "no pipe";
    // The child works on its own copy of memory, so its error text can reach the parent only
    // through the pipe.
    pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        std::string error = "cannot become nobody";
        // The group goes first, because a process that has given up root may no longer change it.
        // If either call fails, the preset text is sent and the caller's comparison fails.
        if (setgid(65534) == 0 && setuid(65534) == 0) error = writeSettingValues(path, values);
        ssize_t ignored = write(pipeEnds[1], error.data(), error.size());
        (void)ignored;
        // Leaves at once, so the child neither returns into the test nor runs the destructors and
        // exit handlers it copied from the parent.
        _exit(0);
    }
    // Reading ends only when every write end is closed; with this one open the loop below would
    // wait forever.
    close(pipeEnds[1]);
    std::string error;
    char buffer[256];
    // Gathers the message in pieces of up to 256 bytes. A successful write sends none, which
    // leaves the error empty.
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) error.append(buffer, static_cast<size_t>(n));
    close(pipeEnds[0]);
    waitpid(child, nullptr, 0);
    return error;
}

TEST(SettingsWriter, AFolderThatCannotBeWrittenSaysWhyAndLeavesTheOldFile) {
    TempFolder dir("settings-writer");
    dir.write("locked/site.toml", "# keep me\nfar = 2\n");
    const std::string folder = dir.path("locked");
    const std::string path = dir.path("locked/site.toml");
    // The ordinary user must be able to pass through the outer folder and read the file, so that
    // the 0555 folder, which takes no new entries, is what stops the write.
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    const std::string error = writeAsAnOrdinaryUser(path, {{"far", "3"}});
    // Restored before the checks, since entries cannot be deleted from a folder without write
    // permission.
    chmod(folder.c_str(), 0755);
    EXPECT_EQ(error, "cannot write " + path + ": Permission denied");
    EXPECT_EQ(readFile(path), "# keep me\nfar = 2\n");
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) files += entry.is_regular_file();
    EXPECT_EQ(files, 1);
}

TEST(SettingsWriter, WhatTheSetupViewWritesIsReadBackTheSame) {
    TempFolder dir("settings-writer");
    // mute is not among the values set below, so it must survive, while the old far of 9 must give
    // way to 3.4.
    dir.write("site.toml", "# installer's notes\nmute = true\nfar = 9\n");
    const std::string path = dir.path("site.toml");
    site::Site written;
    written.near = 0.8;
    written.far = 3.4;
    written.zone = {0.1, 0.05, 0.9, 1};
    written.mirror = true;
    written.corners = {site::Point{0.5, 0}, site::Point{1, 0.1}, site::Point{0.95, 1}, site::Point{0.5, 0.9}};
    ASSERT_EQ(writeSettingValues(path, siteSettingValues(written)), "");

    const char* argv[] = {"snowscene", "--settings", path.c_str()};
    Settings read;
    std::ostringstream out, err;
    ASSERT_FALSE(parseSettings(3, argv, read, out, err).has_value()) << err.str();
    EXPECT_TRUE(read.mute);
    EXPECT_EQ(read.settingsFile, path);
    // Exact comparison holds only if the text written for each number parses to the very same
    // double.
    EXPECT_EQ(read.site.near, written.near);
    EXPECT_EQ(read.site.far, written.far);
    EXPECT_EQ(read.site.zone.left, written.zone.left);
    EXPECT_EQ(read.site.zone.bottom, written.zone.bottom);
    EXPECT_TRUE(read.site.mirror);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(read.site.corners[i].x, written.corners[i].x) << i;
        EXPECT_EQ(read.site.corners[i].y, written.corners[i].y) << i;
    }
    // The comment line with its newline takes 20 characters; the 21st is the m of mute, so nothing
    // was put between them.
    EXPECT_EQ(readFile(path).substr(0, 21), "# installer's notes\nm");
}

}  // namespace
