#pragma once
// Baseline: OpenCV's MOG2 background subtractor on an 8-bit depth picture, connected components
// of its mask, components under a fixed pixel count dropped, ids kept by overlap with the
// previous frame, smallest free id for newcomers, lost after a second unseen.

#include "LabelSource.h"

#include <opencv2/video/background_segm.hpp>

#include <array>

class Mog2Baseline : public LabelSource {
public:
    Mog2Baseline();
    void process(const uint16_t* depth, int width, int height) override;
    const uint16_t* labels() const override { return labels_.data(); }
    const std::vector<tracker::UserEvent>& events() const override { return events_; }

private:
    cv::Ptr<cv::BackgroundSubtractorMOG2> subtractor_;
    cv::Mat grey_, mask_, components_, stats_, centroids_;
    std::vector<uint16_t> labels_, previous_;
    std::vector<tracker::UserEvent> events_;
    std::array<int, 256> missing_{};
    std::array<bool, 256> active_{};
};
