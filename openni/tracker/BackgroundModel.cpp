#include "BackgroundModel.h"

#include <algorithm>
#include <cmath>

namespace tracker {

namespace {
// How fast a pixel's spread follows its readings, per frame (about two seconds).
constexpr float kSpreadRate = 1.0f / 64.0f;
}  // namespace

BackgroundModel::BackgroundModel(const TrackerSettings& settings) : settings_(settings) {}

void BackgroundModel::reset(int width, int height) {
    width_ = width;
    pixels_ = width * height;
    framesSeen_ = 0;
    background_.assign(pixels_, 0.0f);
    candidate_.assign(pixels_, 0);
    steady_.assign(pixels_, 0);
    forgotten_.assign(pixels_, 0);
    roomDepth_.assign(pixels_, 0);
    adoptDepth_.assign(pixels_, 0);
    adoptUntil_.assign(pixels_, 0);
    deviation_.assign(pixels_, 0.0f);
    unread_.assign(pixels_, 0);
    warmUpReadings_.assign(static_cast<size_t>(pixels_) * std::max(1, settings_.warmUpFrames), 0);
}

void BackgroundModel::absorb(int index, uint16_t reading) {
    if (index < 0 || index >= pixels_ || reading == 0) return;
    background_[index] = reading;
    steady_[index] = 0;
    forgotten_[index] = 0;
}

void BackgroundModel::adopt(int index, uint16_t depthMm, int frames) {
    if (index < 0 || index >= pixels_) return;
    adoptDepth_[index] = depthMm;
    adoptUntil_[index] = framesSeen_ + frames;
}

void BackgroundModel::forget(int index, uint16_t roomBehindMm) {
    if (index < 0 || index >= pixels_) return;
    // The candidate keeps the old depth (nothing else uses it while the pixel is forgotten);
    // where there was none, nothing reads farther.
    const float old = background_[index];
    candidate_[index] = old > 0.0f ? static_cast<uint16_t>(std::min(old, 65535.0f)) : UINT16_MAX;
    background_[index] = 0.0f;
    steady_[index] = 0;
    forgotten_[index] = 1;
    roomDepth_[index] = roomBehindMm;
}

void BackgroundModel::mirror(int width, int height) {
    if (static_cast<long>(width) * height != pixels_) return;
    for (int y = 0; y < height; ++y) {
        const size_t a = static_cast<size_t>(y) * width, b = a + width;
        std::reverse(background_.begin() + a, background_.begin() + b);
        std::reverse(candidate_.begin() + a, candidate_.begin() + b);
        std::reverse(steady_.begin() + a, steady_.begin() + b);
        std::reverse(forgotten_.begin() + a, forgotten_.begin() + b);
        std::reverse(roomDepth_.begin() + a, roomDepth_.begin() + b);
        std::reverse(adoptDepth_.begin() + a, adoptDepth_.begin() + b);
        std::reverse(adoptUntil_.begin() + a, adoptUntil_.begin() + b);
        std::reverse(deviation_.begin() + a, deviation_.begin() + b);
        std::reverse(unread_.begin() + a, unread_.begin() + b);
        for (size_t frame = 0; frame < warmUpReadings_.size() / pixels_; ++frame)
            std::reverse(warmUpReadings_.begin() + frame * pixels_ + a, warmUpReadings_.begin() + frame * pixels_ + b);
    }
}

size_t BackgroundModel::memoryBytes() const {
    return background_.capacity() * sizeof(float) + candidate_.capacity() * sizeof(uint16_t) +
           steady_.capacity() * sizeof(uint16_t) + forgotten_.capacity() + roomDepth_.capacity() * sizeof(uint16_t) +
           adoptDepth_.capacity() * sizeof(uint16_t) + adoptUntil_.capacity() * sizeof(int) +
           deviation_.capacity() * sizeof(float) + unread_.capacity() + warmUpReadings_.capacity() * sizeof(uint16_t);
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

bool BackgroundModel::continuesKnownBackground(int index, float reading) const {
    constexpr int kReach = 12;  // pixels looked at on either side
    const int rowStart = index - index % width_, rowEnd = rowStart + width_;
    // Both sides: near the end of a wide unread strip one side is known, and a person standing
    // in front of the strip may be about as far as the surface beyond its end.
    for (const int step : {1, -1}) {
        bool found = false;
        for (int j = index + step, n = 0; j >= rowStart && j < rowEnd && n < kReach; j += step, ++n) {
            const float known = background_[j];
            if (known <= 0.0f) continue;
            if (std::fabs(reading - known) > threshold(known)) return false;
            found = true;
            break;
        }
        if (!found) return false;
    }
    return true;
}

// The first background: per pixel the median of its warm-up readings (the farther one of the
// middle two). A real camera's readings hop between disparity levels now and then; the
// farthest reading would put the background a level or two behind the wall, and the wall in
// front of it. People standing there stay in it and show up once they move away.
void BackgroundModel::learnFromWarmUp() {
    const int frames = std::max(1, settings_.warmUpFrames);
    uint16_t values[256];
    for (int i = 0; i < pixels_; ++i) {
        int n = 0;
        for (int f = 0; f < frames && n < 256; ++f) {
            const uint16_t d = warmUpReadings_[static_cast<size_t>(f) * pixels_ + i];
            if (d) values[n++] = d;
        }
        if (!n) continue;
        std::nth_element(values, values + n / 2, values + n);
        const float median = values[n / 2];
        background_[i] = median;
        float deviation = 0.0f;
        for (int k = 0; k < n; ++k) deviation += std::fabs(values[k] - median);
        deviation_[i] = deviation / n;
    }
    std::vector<uint16_t>().swap(warmUpReadings_);
}

void BackgroundModel::classify(const uint16_t* depth, const uint16_t* users, uint8_t* foreground) {
    ++framesSeen_;
    if (warmingUp()) {
        // Only kept: the first background is their median.
        std::fill(foreground, foreground + pixels_, 0);
        std::copy(depth, depth + pixels_, warmUpReadings_.begin() + static_cast<size_t>(framesSeen_ - 1) * pixels_);
        if (framesSeen_ == settings_.warmUpFrames) learnFromWarmUp();
        return;
    }
    const float rate = settings_.backgroundRate;
    const float weakShare = settings_.weakForegroundShare;
    const float spreadWeight = settings_.spreadWeight;
    // Locals, not members: the byte stores below may alias any member as far as the compiler
    // knows, which would reload every one of them for each pixel.
    const int pixels = pixels_;
    const int unreadLimit = settings_.unreadForgetFrames, absorbFrames = settings_.absorbFreeFrames;
    const int revealFrames = settings_.revealFrames, frameNow = framesSeen_;
    const float baseMm = settings_.foregroundBaseMm, perSquareMm = settings_.foregroundPerSquareMetre * 1e-6f;
    auto limit = [baseMm, perSquareMm](float mm) { return baseMm + perSquareMm * mm * mm; };
    float* background = background_.data();
    float* deviation = deviation_.data();
    uint16_t* candidate = candidate_.data();
    uint16_t* steady = steady_.data();
    uint8_t* forgotten = forgotten_.data();
    uint16_t* roomDepth = roomDepth_.data();
    uint8_t* unread = unread_.data();
    const uint16_t* adoptDepth = adoptDepth_.data();
    int* adoptUntil = adoptUntil_.data();
    for (int i = 0; i < pixels; ++i) {
        const uint16_t d = depth[i];
        foreground[i] = 0;
        float& bg = background[i];
        if (d == 0) {
            // A background that gives no reading for seconds is gone: whatever stood there
            // has moved away from a surface that never reads (a dark chair, a doorway into the
            // dark). Kept, it would hide the next person there as "behind" it.
            if ((bg > 0.0f || forgotten[i]) && ++unread[i] >= unreadLimit) {
                bg = 0.0f;
                forgotten[i] = 0;  // nor is what stood there to be relearnt from the next reading
                unread[i] = 0;
            }
            continue;
        }
        if (unread[i]) unread[i] = 0;
        const float reading = d;
        // On a user at about the user's depth: never joins the background on its own.
        const float userDepth = users[i];
        const bool onUser = userDepth > 0.0f && std::fabs(reading - userDepth) <= 100.0f + 0.15f * userDepth;
        if (bg == 0.0f) {
            // Farther than they were by more than the pixel's own noise: a reading that hops a
            // disparity level or two back is still them. Where the room behind them is known
            // from around them, only a reading that far is the room: a body seen from above
            // shows ever farther parts of itself as it moves, nearer than the floor.
            // Off the user, what was there before they were found is room as it was.
            const float room = roomDepth[i], before = candidate[i];
            const bool roomShows =
                room > 0.0f
                    ? reading > room - limit(room) - spreadWeight * deviation[i] ||
                          (!onUser && std::fabs(reading - before) <= limit(before) + spreadWeight * deviation[i])
                    : !onUser || reading > before + limit(before) + spreadWeight * deviation[i];
            if (forgotten[i] && roomShows) {
                // Where something that stood from the start has moved on: the room behind it
                // (even beside the user, when it reads farther than the thing did: the floor
                // where their foot was).
                bg = reading;
                forgotten[i] = 0;
                roomDepth[i] = 0;
                continue;
            }
            // Never seen before. Behind the known background just right of it, it is room that
            // lay in the projector's shadow of something there from the start: background.
            const int rowEnd = forgotten[i] ? i : i - i % width_ + width_;
            for (int j = i + 1; j < std::min(rowEnd, i + 12); ++j) {
                const float right = background[j];
                if (forgotten[j]) {
                    // The shadow of something that has moved on reads behind where it stood;
                    // at its depth it is that thing itself, moving into the shadow.
                    if (reading > candidate[j] + limit(candidate[j])) bg = reading;
                    break;
                }
                if (right <= 0.0f) continue;
                if (reading > right + limit(right)) bg = reading;
                break;
            }
            if (bg > 0.0f) {
                foreground[i] = 3;
                continue;
            }
            // A surface that rarely gives a reading (glass, dark cloth) may have stayed unread
            // while the background was learnt: at the depth of the known background on both
            // sides in its row, it is more of that surface, not someone. (One side is not
            // enough: someone there from the start, moving into their own shadow, matches the
            // background learnt from them on one side.) Read where a user stands, at their
            // depth, it is them: a strip that never read (the shadow under a seat's edge)
            // would otherwise take their own depth from the pixels beside it.
            if (!forgotten[i] && !onUser && continuesKnownBackground(i, reading)) {
                bg = reading;
                continue;
            }
            // Otherwise foreground until it proves to be steady.
            foreground[i] = 2;
            if (onUser) {
                steady[i] = 0;
            } else if (holdsSteady(i, d, limit(reading)) && steady[i] >= absorbFrames) {
                bg = reading;
            }
            continue;
        }
        const float difference = reading - bg;
        const float base = limit(bg);
        float& spread = deviation[i];
        if (!onUser) spread += kSpreadRate * (std::min(std::fabs(difference), 2.0f * base) - spread);
        const float tolerance = base + spreadWeight * spread;
        if (difference < -tolerance) {
            if (adoptUntil[i] > frameNow && std::fabs(reading - adoptDepth[i]) <= tolerance) {
                bg = reading;  // part of something rigid that was released
                adoptUntil[i] = 0;
                continue;
            }
            foreground[i] = 2;
            if (onUser) {
                if (steady[i]) steady[i] = 0;
            } else if (holdsSteady(i, d, tolerance) && steady[i] >= absorbFrames) {
                bg = reading;
                steady[i] = 0;
            }
        } else if (difference > tolerance) {
            foreground[i] = 3;
            if (holdsSteady(i, d, limit(reading)) && steady[i] >= revealFrames) {
                bg = reading;
                steady[i] = 0;
                forgotten[i] = 0;
            }
        } else if (difference < -weakShare * tolerance) {
            // Probably someone close to the background (feet on the floor, a back to the
            // wall): no drift towards them, and a candidate for joining a user beside it.
            foreground[i] = 1;
            if (steady[i]) steady[i] = 0;
        } else if (!onUser) {
            // Drift, except under a user: a surface that meets the background (a back to the
            // wall, a door at its hinge) would otherwise creep into it.
            bg += difference * rate;
            if (steady[i]) steady[i] = 0;  // a read is cheaper than a write to every pixel
        }
    }
}

}  // namespace tracker
