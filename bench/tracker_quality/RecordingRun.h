#pragma once
// Plays a real recording through a tracker under test and scores it against the truth derived
// from the recording itself (one person, truth value 1).

#include "LabelSource.h"
#include "QualityScore.h"
#include "recordings/OverheadTruth.h"
#include "recordings/RawRecording.h"

#include <vector>

struct RecordingResult {
    QualityScore score{0};
    // The largest user of any frame over the person's usual area (median over the frames where
    // the whole person is in view), and the frame it was seen in.
    double largestUserShare = 0;
    int largestUserFrame = -1;
    std::vector<double> costMs;  // thread CPU per frame
};

// Played from `firstFrame` on (a later start has the person there from the tracker's first
// frame); the frames the tracker only learns from are not scored. `trace`: one line per frame
// with the person's pixels, best id, IoU and every user's pixels.
RecordingResult playRecording(const RawRecording& recording, const OverheadTruth& truth, LabelSource& tracker,
                              bool trace, int firstFrame = 0);
