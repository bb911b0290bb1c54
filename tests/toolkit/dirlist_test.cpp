// Folder listings on real folders.

#include "TempFolder.h"
#include "ofxDirList.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
// Gives each test its own data folder and makes the folder above it the working one, because the
// listings look for "data/..." relative to there.
class DirList : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root / "data" / "bgs" / "sub");
        fs::create_directories(root / "data" / "empty");
        for (const char* name : {"b.png", "a.jpg", ".hidden", "notes.txt", "Z.PNG"}) {
            std::ofstream(root / "data" / "bgs" / name) << "x";
        }
        // The folder called empty does hold a file, but only a dot name, so a listing of it must
        // still give 0.
        std::ofstream(root / "data" / "empty" / ".DS_Store") << "x";
        folder.enter();
    }

    TempFolder folder{"dirlist"};
    // Initialised from folder, so it has to stay declared after it.
    const fs::path root = folder.path();
};

TEST_F(DirList, TakesEveryNameButDotNamesSortedWithDataPrefix) {
    ofxDirList list;
    // Six entries exist in bgs; .hidden is left out, while the subfolder counts like a file.
    ASSERT_EQ(list.listDir("bgs"), 5);
    std::vector<std::string> names, paths;
    for (int i = 0; i < list.numFiles(); ++i) {
        names.push_back(list.getName(i));
        paths.push_back(list.getPath(i));
    }
    // Capitals sort before small letters, which puts Z.PNG ahead of a.jpg.
    EXPECT_EQ(names, (std::vector<std::string>{"Z.PNG", "a.jpg", "b.png", "notes.txt", "sub"}));
    EXPECT_EQ(paths.front(), "data/bgs/Z.PNG");
    EXPECT_EQ(paths.back(), "data/bgs/sub");
}

TEST_F(DirList, EachListingReplacesThePrevious) {
    ofxDirList list;
    list.listDir("bgs");
    // Capturing starts after the first listing, so the check covers the empty folder alone: having
    // no files is not reported as an error.
    testing::internal::CaptureStdout();
    EXPECT_EQ(list.listDir("empty"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(list.numFiles(), 0);
}

// The line names the folder, so an operator knows which one to make or fix.
TEST_F(DirList, AFolderThatCannotBeOpenedIsNamedWithTheReasonAndListsNothing) {
    // A plain file under this name makes opening fail with a different reason than sfx, which is
    // never created.
    std::ofstream(root / "data" / "flakes") << "a file where a folder should be";
    struct Case { const char* folder; const char* line; };
    const Case cases[] = {
        {"sfx", "OF_ERROR: ofxDirList - error opening directory data/sfx/: No such file or directory\n"},
        {"flakes", "OF_ERROR: ofxDirList - error opening directory data/flakes/: Not a directory\n"},
    };
    for (const Case& c : cases) {
        ofxDirList list;
        // Fills the list first, so the zero count at the end shows that a failed listing also
        // drops the earlier names.
        list.listDir("bgs");
        testing::internal::CaptureStdout();
        EXPECT_EQ(list.listDir(c.folder), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
        EXPECT_EQ(list.numFiles(), 0);
    }
}
}  // namespace
