/*
 * Changes chosen settings in the settings file and keeps its other lines. writeSettingValues finds
 * the real file and reads it, updatedLines edits the lines in memory, and replaceWhole puts the
 * result in place through a temporary file and a rename, so a reader sees the old file or the new
 * one, not half of one. Errors come back as one line of text; an empty string means success.
 */
#include "SettingsWriter.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads errno, so it has to run before another call can change it.
std::string failure(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

// The name a settings line sets, or "" for a comment, a blank or a section header.
std::string keyOf(const std::string& line) {
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#' || line[start] == ';' || line[start] == '[') return "";
    size_t equals = line.find('=', start);
    if (equals == std::string::npos) return "";
    // Blanks and one pair of matching quotes round the name are dropped, so both `near = 0.8` and
    // `"near" = 0.8` give near.
    size_t end = line.find_last_not_of(" \t", equals - 1);
    std::string key = line.substr(start, end + 1 - start);
    if (key.size() >= 2 && (key.front() == '"' || key.front() == '\'') && key.back() == key.front()) {
        key = key.substr(1, key.size() - 2);
    }
    return key;
}

// A key that occurs twice is rewritten both times. Keys without a line are added in the order of
// `values`.
std::vector<std::string> updatedLines(std::istream& in, const std::vector<SettingValue>& values) {
    std::vector<std::string> lines;
    std::vector<bool> written(values.size(), false);
    size_t firstSection = std::string::npos;  // settings after a header would land in its section
    for (std::string line; std::getline(in, line);) {
        std::string key = keyOf(line);
        size_t start = line.find_first_not_of(" \t");
        if (firstSection == std::string::npos && start != std::string::npos && line[start] == '[') {
            // The header is not in `lines` yet, so the current size is the index it will get, and
            // inserting there later puts new settings just above it.
            firstSection = lines.size();
        }
        // Stops at the first header: a near inside a section is left alone, and near is then added
        // above that section.
        for (size_t i = 0; i < values.size() && firstSection == std::string::npos; ++i) {
            if (key != values[i].first) continue;
            line = values[i].first + " = " + values[i].second;
            written[i] = true;
        }
        lines.push_back(line);
    }
    std::vector<std::string> missing;
    for (size_t i = 0; i < values.size(); ++i) {
        if (!written[i]) missing.push_back(values[i].first + " = " + values[i].second);
    }
    size_t at = firstSection == std::string::npos ? lines.size() : firstSection;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), missing.begin(), missing.end());
    return lines;
}

// Writes `text` to a new file in `path`'s folder, synced, and renames it over `path`.
std::string replaceWhole(const std::string& path, const std::string& text, mode_t mode) {
    // In the same folder, hence on the same file system, which rename needs.
    std::string temporary = path + ".XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0) return failure("cannot write", path);
    // mkstemp creates the file readable by its owner alone, so the wanted mode is set explicitly.
    bool ok = fchmod(fd, mode) == 0;
    // write may take only part of the text or be interrupted by a signal, so it goes on from
    // `done` until everything is written.
    for (size_t done = 0; ok && done < text.size();) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    // Synced before the rename; otherwise a power cut could leave the new name on a file whose
    // contents were not yet stored.
    ok = ok && fsync(fd) == 0;
    // The message is made before close, which may change errno.
    std::string error = ok ? "" : failure("cannot write", path);
    if (close(fd) != 0 && error.empty()) error = failure("cannot write", path);
    if (error.empty() && rename(temporary.c_str(), path.c_str()) != 0) error = failure("cannot replace", path);
    if (!error.empty()) {
        unlink(temporary.c_str());
        return error;
    }
    // The rename itself lasts once the folder is synced too.
    std::string folder = path.find('/') == std::string::npos ? "." : path.substr(0, path.rfind('/') + 1);
    // The new file is already in place, so a failure from here on is not reported.
    int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return "";
}

}  // namespace

std::string writeSettingValues(const std::string& named, const std::vector<SettingValue>& values) {
    // A link stays a link: the file it points to is the one replaced.
    std::string path = named;
    char resolved[PATH_MAX];
    struct stat info;
    if (lstat(named.c_str(), &info) == 0 && S_ISLNK(info.st_mode) && realpath(named.c_str(), resolved)) {
        path = resolved;
    }
    mode_t mode = 0644;
    std::ostringstream text;
    if (stat(path.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) return "cannot write " + named + ": not a file";
        // Keeps the permission bits of the existing file; 0644 is for a new one.
        mode = info.st_mode & 07777;
        std::ifstream in(path);
        if (!in) return failure("cannot read", named);
        for (const std::string& line : updatedLines(in, values)) text << line << "\n";
        // getline ends alike at the end of the file and on a read error. Without this test a
        // half-read file would replace the whole one.
        if (in.bad()) return failure("cannot read", named);
    } else if (errno == ENOENT) {
        // The default file's folder (a user's config folder) may not be there yet.
        std::error_code made;
        std::filesystem::path folder = std::filesystem::path(path).parent_path();
        if (!folder.empty()) std::filesystem::create_directories(folder, made);
        if (made) return "cannot write " + named + ": " + made.message();
        // An empty input makes every value missing, so the new file holds just these settings.
        std::istringstream none;
        for (const std::string& line : updatedLines(none, values)) text << line << "\n";
    } else {
        // The file may exist but be out of reach, so it is not treated as new.
        return failure("cannot read", named);
    }
    return replaceWhole(path, text.str(), mode);
}
