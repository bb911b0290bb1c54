/*
 * Makes a uniquely named folder on construction and resolves relative names against its root; the
 * destructor undoes enter(), then deletes the tree.
 */
#include "TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

TempFolder::TempFolder(const std::string& prefix) {
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp fills in the X's in place, so pattern then holds the real name.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a folder like " + pattern);
    root = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // Steps out before deleting; the error code keeps a failure here from throwing.
    if (!previous.empty()) fs::current_path(previous, ignored);
    fs::remove_all(root, ignored);
}

std::string TempFolder::path(const std::string& relative) const {
    return relative.empty() ? root : root + "/" + relative;
}

void TempFolder::enter() {
    // Only the first call saves the folder to return to; a repeat would save root itself.
    if (previous.empty()) previous = fs::current_path().string();
    fs::current_path(root);
}

void TempFolder::makeFolder(const std::string& relative) const { fs::create_directories(path(relative)); }

void TempFolder::write(const std::string& relative, const std::string& bytes) const {
    const fs::path file = path(relative);
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}
