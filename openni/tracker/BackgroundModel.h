#pragma once
// Per-pixel background of a depth stream: the farthest depth that stays put.
//
// Each pixel keeps its background depth (0 while unknown) and a candidate depth with a count of
// frames it has held steady. Readings near the background pull it slowly along (drift). A reading
// farther than the background that holds steady for a short while replaces it (something that
// stood there has gone). A reading nearer than the background is foreground; if it holds steady
// long enough it joins the background, much later when a user covers that pixel, so people
// standing still stay people while a moved chair is eventually forgotten. Depth 0 is no data
// and changes nothing.

#include "TrackerSettings.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class BackgroundModel {
public:
    explicit BackgroundModel(const TrackerSettings& settings);

    // Forgets everything; the next frames teach the background again.
    void reset(int width, int height);

    // Classifies one frame and updates the model. `users` is the label map of the previous frame
    // (0 = no user), used to keep users from sinking into the background. Writes 2 into
    // `foreground` where the pixel is clearly in front of the background, 1 where it is a little
    // in front (only worth taking beside a user), else 0.
    void classify(const uint16_t* depth, const uint16_t* users, uint8_t* foreground);

    // Foreground threshold in mm at the given background depth.
    float threshold(float backgroundMm) const;

    bool warmingUp() const { return framesSeen_ <= settings_.warmUpFrames; }
    float background(int index) const { return background_[index]; }
    size_t memoryBytes() const;

private:
    bool holdsSteady(int index, uint16_t reading, float tolerance);

    const TrackerSettings& settings_;
    int pixels_ = 0;
    int framesSeen_ = 0;
    std::vector<float> background_;   // mm, 0 = unknown
    std::vector<uint16_t> candidate_; // mm
    std::vector<uint16_t> steady_;    // frames the candidate has held
};
