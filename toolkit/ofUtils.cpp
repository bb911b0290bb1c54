/*
 * Keeps two pieces of process-wide state, the clock's origin and the data folder. Elapsed time is
 * the steady clock minus the origin, so a reset only moves the origin. The origin is atomic and
 * may be reset while other threads read the time; the folder name is a plain string without a
 * lock.
 */
#include "ofUtils.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {
using Clock = std::chrono::steady_clock;

std::int64_t nowMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

std::atomic<std::int64_t> clockOrigin{nowMillis()};

std::string dataRoot = "data";
}  // namespace

std::int64_t ofGetElapsedTimeMillis64() { return nowMillis() - clockOrigin; }

// Keeps the low 32 bits: the reading after 2147483647 is -2147483648.
int ofGetElapsedTimeMillis() { return static_cast<int>(static_cast<std::uint32_t>(ofGetElapsedTimeMillis64())); }

void ofResetElapsedTimeCounter() { clockOrigin = nowMillis(); }

void ofSleepMillis(int millis) {
    if (millis > 0) std::this_thread::sleep_for(std::chrono::milliseconds(millis));
}

std::string ofToString(double value, int precision) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", precision, value);
    return text;
}

std::string ofToString(int value) { return std::to_string(value); }

std::string ofToString(unsigned int value) { return std::to_string(value); }

std::string ofToDataPath(const std::string& path) {
    // A root of "/" already ends in the separator.
    const std::string prefix = dataRoot == "/" ? dataRoot : dataRoot + "/";
    bool absolute = !path.empty() && path[0] == '/';
    bool drive = path.size() > 1 && path[1] == ':';
    // The prefix includes the slash, so "data/bgs" stays as it is, but "database/x" becomes
    // "data/database/x".
    bool underData = path.compare(0, prefix.size(), prefix) == 0;
    if (absolute || drive || underData) return path;
    return prefix + path;
}

void ofSetDataPathRoot(const std::string& root) {
    // "media/" and "media" name the same folder; an empty root is the working folder.
    std::string trimmed = root;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    dataRoot = trimmed.empty() ? "." : trimmed;
}

std::string ofGetDataPathRoot() { return dataRoot; }
