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

int ofFrameTiming::sleepBeforeUpdate(int nowMillis, bool frameDrawn) const {
    if (!frameDrawn || !limiter) return 0;
    int sinceLastTurn = nowMillis - previousIdleMillis;
    return sinceLastTurn <= targetPeriodMillis ? targetPeriodMillis - sinceLastTurn : 0;
}

void ofFrameTiming::endSleep(int nowMillis) {
    previousIdleMillis = nowMillis;
    float seconds = nowMillis / 1000.0f;
    float diff = seconds - previousSeconds;
    if (diff > 0.00001f) smoothedRate = 0.9f * smoothedRate + 0.1f * (1.0f / diff);
    lastFrameTime = diff;
    previousSeconds = seconds;
}
