#pragma once
// Lists one folder of the data folder: every entry except names that begin with ".",
// sub-folders included, sorted by name so the order is the same on every machine.

#include <string>
#include <vector>

class ofxDirList {
public:
    // Returns the number of entries; 0, and an error line naming the folder and the reason,
    // when the folder cannot be opened.
    int listDir(const std::string& folder);

    std::string getName(int index) const { return names.at(index); }
    std::string getPath(int index) const { return paths.at(index); }
    int numFiles() const { return static_cast<int>(paths.size()); }

private:
    std::vector<std::string> names;
    std::vector<std::string> paths;
};
