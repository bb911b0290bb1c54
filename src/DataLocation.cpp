/*
 * Finds the data folder, falling back from the default to the one installed beside the running
 * program; when that is missing too, the name comes back unchanged.
 */
#include "DataLocation.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace {

bool isFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string parentOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string resolveDataFolder(const std::string& folder) {
    if (folder != "data" || isFolder(folder)) return folder;
    char program[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", program, sizeof(program) - 1);
    if (length <= 0) return folder;
    // readlink() writes no terminator; the size passed above keeps a byte for it.
    program[length] = '\0';
    // /usr/bin/snowscene gives /usr/share/snowscene.
    const std::string installed = parentOf(parentOf(program)) + "/share/snowscene";
    return isFolder(installed) ? installed : folder;
}
