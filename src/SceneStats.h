#pragma once
// With --stats: one console line a minute, for the journal, on how the scene keeps up. Plain
// arithmetic fed by the scene; times are milliseconds.
//
//   Stats: 3598 frames drawn, 1799 camera frames, latency median 17.9 ms p99 27.4 ms,
//   tracker 3.6 ms, users 2, reconnects 0
//
// (one line). Per minute: the frames drawn; the camera frames shown; the latency of those, from
// the frame's arrival to the end of drawing the first frame that shows it (the swap follows);
// the median time the camera's node update takes (the user tracker runs in it); the most users
// in view at once; and the times the camera came back after it was lost. With no camera frame
// in the minute the latency and tracker read "-".

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class SceneStats {
public:
    static constexpr std::int64_t kPeriodMillis = 60000;

    explicit SceneStats(std::int64_t periodMillis = kPeriodMillis) : periodMillis(periodMillis) {}

    // A drawn frame, at nowMillis; the first one starts the first minute.
    void frameDrawn(std::int64_t nowMillis);
    // A camera frame shown for the first time: its latency and its node update, milliseconds.
    void cameraFrame(double latencyMillis, double trackerMillis);
    // The users in view on the frame taken last.
    void users(std::size_t count);

    // The line, once a minute has passed since the last one (or since the first frame), else
    // nothing. reconnects is the camera's count since the start; the line gives the minute's.
    std::optional<std::string> lineDue(std::int64_t nowMillis, std::uint64_t reconnects);

    // The line for what was gathered so far, whatever the time.
    std::string line(std::uint64_t reconnects) const;

private:
    std::int64_t periodMillis;
    bool started = false;
    std::int64_t periodStart = 0;
    std::uint64_t framesDrawn = 0;
    std::vector<double> latencies;  // this minute's, milliseconds
    std::vector<double> trackerTimes;
    std::size_t mostUsers = 0;
    std::uint64_t reconnectsBefore = 0;  // the camera's count when the minute began
};
