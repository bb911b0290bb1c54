/*
 * Fills two parallel lists from one folder. Names are gathered in whatever order the system gives
 * and sorted before the paths are built from them, so one index means the same entry in both
 * lists.
 */
#include "ofxDirList.h"

#include "ofLog.h"
#include "ofUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>

int ofxDirList::listDir(const std::string& folder) {
    std::string path = ofToDataPath(folder);
    // Cleared before opening, so a failed call leaves an empty list, not the previous folder's.
    names.clear();
    paths.clear();
    if (path.empty() || path.back() != '/') path += '/';

    ofLog(OF_LOG_VERBOSE, "ofxDirList - attempting to open %s", path.c_str());
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) {
        ofLog(OF_LOG_ERROR, "ofxDirList - error opening directory %s: %s", path.c_str(), std::strerror(errno));
        return 0;
    }
    ofLog(OF_LOG_VERBOSE, "ofxDirList - success opening directory");

    ofLog(OF_LOG_VERBOSE, "ofxDirList - listing %s ", path.c_str());
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        // This also drops the "." and ".." entries.
        if (name.empty() || name[0] == '.') continue;
        names.push_back(name);
    }
    closedir(dir);

    std::sort(names.begin(), names.end());
    for (const std::string& name : names) paths.push_back(path + name);
    ofLog(OF_LOG_VERBOSE, "ofxDirList - listed %i files in %s", numFiles(), path.c_str());
    return numFiles();
}
