#include "SceneStats.h"

#include <algorithm>
#include <cstdio>

namespace {

// Median (the mean of the middle two of an even count) or another fraction of the way up to
// the nearest value; "-" for no values.
std::string millis(std::vector<double> values, double fraction) {
    if (values.empty()) return "-";
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    double value = values[static_cast<std::size_t>(fraction * static_cast<double>(n - 1) + 0.5)];
    if (fraction == 0.5 && n % 2 == 0) value = (values[n / 2 - 1] + values[n / 2]) / 2;
    char text[32];
    std::snprintf(text, sizeof(text), "%.1f ms", value);
    return text;
}

}  // namespace

void SceneStats::frameDrawn(std::int64_t nowMillis) {
    if (!started) {
        started = true;
        periodStart = nowMillis;
    }
    ++framesDrawn;
}

void SceneStats::cameraFrame(double latencyMillis, double trackerMillis) {
    latencies.push_back(latencyMillis);
    trackerTimes.push_back(trackerMillis);
}

void SceneStats::users(std::size_t count) { mostUsers = std::max(mostUsers, count); }

std::optional<std::string> SceneStats::lineDue(std::int64_t nowMillis, std::uint64_t reconnects) {
    if (!started || nowMillis - periodStart < periodMillis) return std::nullopt;
    std::string text = line(reconnects);
    // The next minute counts from where this one should have ended, so lines do not drift
    // later by a frame each; after a long stall it starts afresh.
    periodStart += periodMillis;
    if (nowMillis - periodStart >= periodMillis) periodStart = nowMillis;
    framesDrawn = 0;
    latencies.clear();
    trackerTimes.clear();
    mostUsers = 0;
    reconnectsBefore = reconnects;
    return text;
}

std::string SceneStats::line(std::uint64_t reconnects) const {
    char text[256];
    std::snprintf(text, sizeof(text),
                  "Stats: %llu frames drawn, %zu camera frames, latency median %s p99 %s, tracker %s, users %zu, "
                  "reconnects %llu",
                  static_cast<unsigned long long>(framesDrawn), latencies.size(), millis(latencies, 0.5).c_str(),
                  millis(latencies, 0.99).c_str(), millis(trackerTimes, 0.5).c_str(), mostUsers,
                  static_cast<unsigned long long>(reconnects - reconnectsBefore));
    return text;
}
