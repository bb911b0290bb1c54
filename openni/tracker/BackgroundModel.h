#pragma once
// Per-pixel background of a depth stream: the farthest depth that stays put.
//
// Each pixel keeps its background depth (0 while unknown) and a candidate depth with a count of
// frames it has held steady. Readings near the background pull it slowly along (drift). A reading
// farther than the background that holds steady for a short while replaces it (something that
// stood there has gone). A reading nearer than the background is foreground; if it holds steady
// long enough it joins the background, but never while it lies on a user at about that user's
// depth: people standing still stay whole, even where single readings come and go. Rigid things
// join the background whole, when the tracker releases them. Depth 0 is no data and changes
// nothing.

#include "TrackerSettings.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tracker {

class BackgroundModel {
public:
    explicit BackgroundModel(const TrackerSettings& settings);

    // Forgets everything; the next frames teach the background again.
    void reset(int width, int height);

    // Classifies one frame and updates the model. `users` gives per pixel the depth (mm) of the
    // user covering it in the previous frame, 0 where nobody: readings near that depth never sink
    // into the background. Writes 2 into `foreground` where the pixel is clearly in front of the
    // background, 1 where it is a little in front (only worth taking beside a user), 3 where it
    // is behind the background (something there has moved away), else 0.
    void classify(const uint16_t* depth, const uint16_t* users, uint8_t* foreground);

    // The reading at `index` is background from now on.
    void absorb(int index, uint16_t reading);
    // For the next `frames` frames, readings near `depthMm` at `index` are background (a released
    // thing's pixels that had no reading when it was released).
    void adopt(int index, uint16_t depthMm, int frames);
    // The background at `index` was something that has started to move (it was there when the
    // model was learnt): unknown again, and the next reading not on a user is background. When
    // the room behind it is known (`roomBehindMm`, 0 if not), only a reading about that far is,
    // or, off every user, a reading of what was there before.
    void forget(int index, uint16_t roomBehindMm = 0);
    // The picture is mirrored from the next frame on.
    void mirror(int width, int height);

    // Foreground threshold in mm at the given background depth.
    float threshold(float backgroundMm) const {
        const float metres = backgroundMm * 0.001f;
        return settings_.foregroundBaseMm + settings_.foregroundPerSquareMetre * metres * metres;
    }

    bool warmingUp() const { return framesSeen_ <= settings_.warmUpFrames; }
    // The last frame was the first classified against the learnt background.
    bool justLearnt() const { return framesSeen_ == settings_.warmUpFrames + 1; }
    float background(int index) const { return background_[index]; }
    // The background at `index` was forgotten and the room there has not shown since.
    bool forgotten(int index) const { return forgotten_[index] != 0; }
    size_t memoryBytes() const;

private:
    void learnFromWarmUp();
    bool holdsSteady(int index, uint16_t reading, float tolerance);
    // True when the nearest known background on each side in the row lies at `reading`.
    bool continuesKnownBackground(int index, float reading) const;

    const TrackerSettings& settings_;
    int width_ = 0;
    int pixels_ = 0;
    int framesSeen_ = 0;
    std::vector<float> background_;         // mm, 0 = unknown
    std::vector<uint16_t> candidate_;       // mm
    std::vector<uint16_t> steady_;          // frames the candidate has held
    std::vector<uint8_t> forgotten_;        // 1 where the background was forgotten
    std::vector<uint16_t> roomDepth_;       // mm, the room behind a forgotten pixel where known, else 0
    std::vector<uint16_t> adoptDepth_;      // mm
    std::vector<int> adoptUntil_;           // frame count
    std::vector<uint8_t> unread_;           // frames in a row without a reading
    std::vector<float> deviation_;          // mm, mean distance of the pixel's readings from its background
    std::vector<uint16_t> warmUpReadings_;  // mm, every warm-up frame; freed once learnt
};

}  // namespace tracker
