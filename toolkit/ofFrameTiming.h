#pragma once
// The frame loop's pacing and rate measurement, kept apart from the window so it can be
// checked without one. Times are milliseconds on the ofGetElapsedTimeMillis64 clock.
//
// Times are whole milliseconds in 64 bits, and a frame's length is taken as the difference
// of two of them before it becomes seconds. Seconds since the start kept in a float lose
// the frame's length within days (after 4 days a float holds only steps of 1/32 s, so a
// steady 60 fps measured as 32), and 32-bit milliseconds run out after 24.8 days.

#include <cstdint>

class ofFrameTiming {
public:
    // 0 switches the limiter off; otherwise the period is 1000 / fps truncated to whole
    // milliseconds (16 for 60) and the measured rate starts over at fps.
    void setTargetRate(float fps);

    // How long the idle turn sleeps before its update, in milliseconds (0 or more). The
    // limiter waits for the first frame to be drawn, and measures from the end of the
    // previous idle turn's sleep, so idle turns are at least one period apart.
    int sleepBeforeUpdate(std::int64_t nowMillis, bool frameDrawn) const;

    // Stamps the end of this idle turn's sleep and folds the time since the previous
    // measurement into the smoothed rate (weight 0.1 for the newest frame).
    void endSleep(std::int64_t nowMillis);

    float rate() const { return smoothedRate; }  // frames per second
    double lastFrameSeconds() const { return lastFrameTime; }
    int periodMillis() const { return targetPeriodMillis; }
    bool limiterOn() const { return limiter; }

private:
    int targetPeriodMillis = 0;
    bool limiter = false;
    float smoothedRate = 60.0f;
    double lastFrameTime = 0;  // seconds
    std::int64_t previousIdleMillis = 0;
    std::int64_t previousMeasureMillis = 0;
};
