/*
 * Converts between the text of a camera option and a CameraChoice, and numbers the virtual cameras
 * that share a wall. Parsing tries keywords first, then the recording suffix, then the device
 * forms, whose checks are built from small readers that move one shared position through the text.
 * It looks at spelling alone: no file or device is opened, so an accepted value may still name
 * nothing that exists.
 */
#include "CameraChoice.h"

#include <algorithm>
#include <cctype>

namespace {

std::string lowercase(std::string text) {
    // Taken as unsigned char because std::tolower is undefined for negative values other than EOF,
    // which a plain char can hold.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool endsWith(const std::string& text, const std::string& suffix) {
    // Strictly longer, so ".oni" with no name before it is not a recording.
    return text.size() > suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Reads 1 to `most` characters that `accept` takes, from `at` on; false when there are none.
bool readRun(const std::string& text, size_t& at, size_t most, int (*accept)(int)) {
    const size_t start = at;
    while (at < text.size() && at - start < most && accept(static_cast<unsigned char>(text[at]))) ++at;
    return at > start;
}

// Moves `at` past `c` only on a match.
bool readChar(const std::string& text, size_t& at, char c) {
    if (at >= text.size() || text[at] != c) return false;
    ++at;
    return true;
}

int isHex(int c) { return std::isxdigit(c); }
int isDecimal(int c) { return std::isdigit(c); }
bool isUsbConnection(const std::string& text) {
    size_t at = 0;
    // Each step starts where the last one stopped, and && ends the chain at the first failure. In
    // "12ab/3@1/20" the runs are "12ab", "3", "1" and "20". A fifth hex digit would meet the test
    // for '/' and fail; the final size test refuses trailing text.
    return readRun(text, at, 4, isHex) && readChar(text, at, '/') && readRun(text, at, 4, isHex) &&
           readChar(text, at, '@') && readRun(text, at, 3, isDecimal) && readChar(text, at, '/') &&
           readRun(text, at, 3, isDecimal) && at == text.size();
}

int isSchemeChar(int c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; }

bool isUri(const std::string& text) {
    const size_t separator = text.find("://");
    if (separator == std::string::npos || separator == 0 || separator + 3 == text.size()) return false;
    if (!std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    return std::all_of(text.begin(), text.begin() + static_cast<long>(separator),
                       [](unsigned char c) { return isSchemeChar(c) != 0; });
}

}  // namespace

bool isDeviceSource(const std::string& text) { return isUsbConnection(text) || isUri(text); }

bool CameraChoice::parse(const std::string& text, CameraChoice& choice, std::string& error) {
    const std::string word = lowercase(text);
    CameraChoice read;
    if (word == "auto") {
        read.kind = CameraKind::Auto;
    } else if (word == "real") {
        read.kind = CameraKind::Real;
    } else if (word == "virtual") {
        read.kind = CameraKind::Virtual;
    } else if (word == "all") {
        read.kind = CameraKind::All;
    } else if (endsWith(word, ".oni")) {
        read.kind = CameraKind::Recording;
        // The original text, not the lowercase copy: file names can be case-sensitive.
        read.recordingPath = text;
    } else if (isDeviceSource(text)) {
        read.kind = CameraKind::Device;
        read.deviceSource = text;
    } else {
        error =
            "camera must be auto, real, virtual, all, a .oni recording or a camera as --list-cameras prints it "
            "(VID/PID@BUS/ADDR or SCHEME://...), not \"" +
            text + "\"";
        return false;
    }
    // Replaces the whole struct, so wall numbering set earlier returns to its defaults;
    // numberVirtualWallViews() has to run after parsing.
    choice = read;
    return true;
}

std::string CameraChoice::toString() const {
    switch (kind) {
    case CameraKind::Auto: return "auto";
    case CameraKind::Real: return "real";
    case CameraKind::Virtual: return "virtual";
    case CameraKind::All: return "all";
    case CameraKind::Recording: return recordingPath;
    case CameraKind::Device: return deviceSource;
    }
    return "auto";
}

void numberVirtualWallViews(std::vector<CameraChoice>& choices) {
    int count = 0;
    for (const CameraChoice& choice : choices) count += choice.kind == CameraKind::Virtual;
    if (count < 2) return;
    int index = 0;
    for (CameraChoice& choice : choices) {
        if (choice.kind != CameraKind::Virtual) continue;
        // For virtual, real, virtual the first gets view 0 of 2 and the last view 1 of 2; the real
        // one keeps its values.
        choice.wallView = index++;
        choice.wallViews = count;
    }
}
