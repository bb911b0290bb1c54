#pragma once
// Plays one real frame as a still recording (recordings/StillFrame) through a tracker under
// test and scores it against the frame's person masks: every user off them is a phantom.

#include "LabelSource.h"
#include "QualityScore.h"
#include "recordings/StillFrame.h"

#include <vector>

struct StillResult {
    QualityScore score{0};
    std::vector<double> costMs;  // thread CPU per frame
};

// `frames` frames of the still, with the sensor noise of frames `noiseFrom` on (a later start:
// the same room, other noise). The frames the tracker only learns from are not scored.
// `trace`: one line per frame with each person's pixels, best id and IoU, and every user.
StillResult playStill(const StillFrame& still, LabelSource& tracker, int frames, int noiseFrom, bool trace);
