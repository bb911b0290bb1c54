/*
 * Compares each call with the state kept from earlier ones and returns lines only when something
 * changes: lost, back, slow, or up to rate again. Rates are differences of running frame counts
 * over a window of at least kWindowMillis, and the window starts afresh whenever readiness
 * changes.
 */
#include "CameraWatch.h"

#include <algorithm>
#include <cstdio>

std::string CameraWatch::named(const std::string& name) const {
    // The label's last character is cut off to reopen its bracket, so a label must end in ")".
    if (name.empty()) return label_;
    // "camera 2 (virtual)" becomes "camera 2 (virtual, Vendor/Name)".
    return label_.substr(0, label_.size() - 1) + ", " + name + ")";
}

std::vector<std::string> CameraWatch::update(bool ready, std::uint64_t frames, const std::string& name,
                                             std::uint64_t sceneFrames, std::int64_t nowMillis) {
    std::vector<std::string> lines;
    if (ready != ready_) {
        if (!ready) {
            lines.push_back(named(name) + " lost: its part of the wall is empty until it comes back");
            lost_ = true;
        } else if (lost_) {
            // Needs an earlier loss: the first frame after the start or a reset() prints nothing.
            lines.push_back(named(name) + " back");
            lost_ = false;
        }
        ready_ = ready;
        windowStart_ = -1;  // a window counts only frames of a camera that delivers throughout
    }
    if (!ready || !paced_) return lines;
    if (windowStart_ < 0) {
        windowStart_ = nowMillis;
        windowFrames_ = frames;
        windowSceneFrames_ = sceneFrames;
        return lines;
    }
    const std::int64_t elapsed = nowMillis - windowStart_;
    if (elapsed < kWindowMillis) return lines;
    const double seconds = static_cast<double>(elapsed) / 1000.0;
    const double rate = static_cast<double>(frames - windowFrames_) / seconds;
    const double sceneRate = static_cast<double>(sceneFrames - windowSceneFrames_) / seconds;
    windowStart_ = nowMillis;
    windowFrames_ = frames;
    windowSceneFrames_ = sceneFrames;
    // A scene drawing 60 frames a second sets the limit at 22.5, one drawing 20 sets it at 15.
    const bool slow = rate < std::min(kExpectedRate, sceneRate) * kSlowShare;
    if (slow == slow_) return lines;
    slow_ = slow;
    char text[160];
    if (slow) {
        std::snprintf(text, sizeof(text), " delivers %.1f frames a second of its %.0f (a shared USB controller?)", rate,
                      kExpectedRate);
    } else {
        std::snprintf(text, sizeof(text), " delivers %.1f frames a second again", rate);
    }
    lines.push_back(named(name) + text);
    return lines;
}

// Clearing slow_ lets a camera that is still slow after reopening be named again.
void CameraWatch::reset() {
    ready_ = false;
    lost_ = false;
    slow_ = false;
    windowStart_ = -1;
}
