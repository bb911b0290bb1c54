/*
 * Paces idle turns and smooths the measured rate: a turn sleeps for what sleepBeforeUpdate
 * returns, then calls endSleep, whose stamp the next turn counts from.
 */
#include "ofFrameTiming.h"

void ofFrameTiming::setTargetRate(float fps) {
    if (fps == 0) {
        limiter = false;
        return;
    }
    targetPeriodMillis = static_cast<int>(1000.0f / fps);
    limiter = true;
    smoothedRate = fps;
}

int ofFrameTiming::sleepBeforeUpdate(std::int64_t nowMillis, bool frameDrawn) const {
    if (!frameDrawn || !limiter) return 0;
    std::int64_t sinceLastTurn = nowMillis - previousIdleMillis;
    // With period 16, 10 ms elapsed leaves 6 and 20 ms leaves 0.
    return sinceLastTurn <= targetPeriodMillis ? static_cast<int>(targetPeriodMillis - sinceLastTurn) : 0;
}

void ofFrameTiming::endSleep(std::int64_t nowMillis) {
    previousIdleMillis = nowMillis;
    double diff = static_cast<double>(nowMillis - previousMeasureMillis) / 1000.0;
    // Two stamps in the same millisecond give diff 0, which would divide by zero, so the rate
    // keeps its value.
    if (diff > 0.00001) smoothedRate = 0.9f * smoothedRate + 0.1f * static_cast<float>(1.0 / diff);
    lastFrameTime = diff;
    previousMeasureMillis = nowMillis;
}
