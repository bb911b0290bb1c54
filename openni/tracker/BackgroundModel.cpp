#include "BackgroundModel.h"

#include <algorithm>
#include <cmath>

BackgroundModel::BackgroundModel(const TrackerSettings& settings) : settings_(settings) {}

void BackgroundModel::reset(int width, int height) {
    pixels_ = width * height;
    framesSeen_ = 0;
    background_.assign(pixels_, 0.0f);
    candidate_.assign(pixels_, 0);
    steady_.assign(pixels_, 0);
}

float BackgroundModel::threshold(float backgroundMm) const {
    const float metres = backgroundMm * 0.001f;
    return settings_.foregroundBaseMm + settings_.foregroundPerSquareMetre * metres * metres;
}

size_t BackgroundModel::memoryBytes() const {
    return background_.capacity() * sizeof(float) + candidate_.capacity() * sizeof(uint16_t) +
           steady_.capacity() * sizeof(uint16_t);
}

// Counts how long the reading at `index` has stayed within `tolerance` of the candidate.
bool BackgroundModel::holdsSteady(int index, uint16_t reading, float tolerance) {
    if (std::fabs(static_cast<float>(reading) - candidate_[index]) <= tolerance) {
        if (steady_[index] < UINT16_MAX) ++steady_[index];
        return true;
    }
    candidate_[index] = reading;
    steady_[index] = 0;
    return false;
}

void BackgroundModel::classify(const uint16_t* depth, const uint16_t* users, uint8_t* foreground) {
    ++framesSeen_;
    const bool learning = warmingUp();
    const float rate = settings_.backgroundRate;
    const float weakShare = settings_.weakForegroundShare;
    for (int i = 0; i < pixels_; ++i) {
        const uint16_t d = depth[i];
        foreground[i] = 0;
        if (d == 0) continue;
        float& bg = background_[i];
        const float reading = d;
        if (learning) {
            // Farthest reading so far; people present now show up once they move away.
            if (reading > bg) bg = reading;
            continue;
        }
        if (bg == 0.0f) {
            // Never seen before: foreground until it proves to be steady.
            foreground[i] = 2;
            const int needed = users[i] ? settings_.absorbUserFrames : settings_.absorbFreeFrames;
            if (holdsSteady(i, d, threshold(reading)) && steady_[i] >= needed) bg = reading;
            continue;
        }
        const float tolerance = threshold(bg);
        const float difference = reading - bg;
        if (difference < -tolerance) {
            foreground[i] = 2;
            const int needed = users[i] ? settings_.absorbUserFrames : settings_.absorbFreeFrames;
            if (holdsSteady(i, d, tolerance) && steady_[i] >= needed) {
                bg = reading;
                steady_[i] = 0;
            }
        } else if (difference > tolerance) {
            if (holdsSteady(i, d, threshold(reading)) && steady_[i] >= settings_.revealFrames) {
                bg = reading;
                steady_[i] = 0;
            }
        } else if (difference < -weakShare * tolerance) {
            // Probably someone close to the background (feet on the floor, a back to the
            // wall): no drift towards them, and a candidate for joining a user beside it.
            foreground[i] = 1;
            if (steady_[i]) steady_[i] = 0;
        } else {
            bg += difference * rate;
            if (steady_[i]) steady_[i] = 0;  // a read is cheaper than a write to every pixel
        }
    }
}
