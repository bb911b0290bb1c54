/*
 * Each depth frame is turned into a grey picture, split into foreground components by the
 * subtractor, and given user ids carried over from the previous frame's label map. Ids, their
 * unseen counts and that map persist between calls, so frames must come in order. The events
 * describe the latest frame alone.
 */
#include "Mog2Baseline.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <map>

namespace {
constexpr int minComponentPixels = 1500;
constexpr int lostAfterFrames = 30;
}  // namespace

Mog2Baseline::Mog2Baseline() : subtractor_(cv::createBackgroundSubtractorMOG2(500, 16.0, false)) {}

void Mog2Baseline::process(const uint16_t* depth, int width, int height) {
    events_.clear();
    const size_t pixels = static_cast<size_t>(width) * height;
    grey_.create(height, width, CV_8UC1);
    for (size_t i = 0; i < pixels; ++i) {
        const uint16_t d = depth[i];
        // Nearer is brighter: depth 4000 gives 255 - 127 = 128. Depths of 8000 and beyond give 0,
        // the same as no reading.
        grey_.data[i] = d == 0 ? 0 : static_cast<uint8_t>(255 - std::min<int>(255, d * 255 / 8000));
    }
    subtractor_->apply(grey_, mask_);
    // A pixel without a reading can differ from the background and pass as foreground, so it is
    // dropped before components are formed.
    for (size_t i = 0; i < pixels; ++i)
        if (depth[i] == 0) mask_.data[i] = 0;
    const int count = cv::connectedComponentsWithStats(mask_, components_, stats_, centroids_, 8, CV_32S);

    previous_.swap(labels_);
    previous_.resize(pixels, 0);
    labels_.assign(pixels, 0);
    // Overlap of each component with the previous frame's ids.
    std::vector<std::map<int, int>> overlap(count);
    const int* component = components_.ptr<int>();
    for (size_t i = 0; i < pixels; ++i)
        if (component[i] > 0 && previous_[i]) ++overlap[component[i]][previous_[i]];
    std::vector<int> idOf(count, 0);
    std::vector<int> newIds;
    for (int c = 1; c < count; ++c) {
        if (stats_.at<int>(c, cv::CC_STAT_AREA) < minComponentPixels) continue;
        // Two components may pick the same id, so a person split in pieces keeps one. When all 255
        // ids are taken, the component stays unlabelled.
        int best = 0, bestCount = 0;
        for (const auto& [id, n] : overlap[c])
            if (n > bestCount && active_[id]) best = id, bestCount = n;
        if (!best) {
            for (int id = 1; id < 256; ++id)
                if (!active_[id]) {
                    best = id;
                    active_[id] = true;
                    missing_[id] = 0;
                    newIds.push_back(id);
                    break;
                }
        }
        idOf[c] = best;
    }
    std::array<bool, 256> seen{};
    for (size_t i = 0; i < pixels; ++i) {
        const int id = idOf[component[i]];
        labels_[i] = static_cast<uint16_t>(id);
        seen[id] = true;
    }
    for (int id = 1; id < 256; ++id) {
        if (!active_[id]) continue;
        if (seen[id]) {
            missing_[id] = 0;
        } else if (++missing_[id] >= lostAfterFrames) {
            // Freed only after this frame's ids were handed out, so the id is available from the
            // next frame.
            active_[id] = false;
            events_.push_back({tracker::UserEvent::LostUser, static_cast<uint16_t>(id)});
        }
    }
    for (int id : newIds) events_.push_back({tracker::UserEvent::NewUser, static_cast<uint16_t>(id)});
}
