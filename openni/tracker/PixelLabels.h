#pragma once
// The users' labels per pixel: each user's cells spread onto their foreground pixels, with the
// sums each user's centre of mass comes from.

#include "CellSegmenter.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tracker {

class PixelLabels {
public:
    static constexpr int kMaxId = 255;

    // Reads the segmenter's cells of the current frame.
    explicit PixelLabels(const CellSegmenter& segmenter);

    void resize(int width, int height);
    void clear();
    // The picture is mirrored from the next frame on.
    void mirror();

    // Labels the frame's foreground pixels (2 strong, 1 weak) from the user of each cell,
    // `cellLabel`. A pixel of a cell holding two surfaces takes the user of the neighbouring
    // cell nearest to it in depth; weak foreground counts only on its user's surface.
    void spread(const uint16_t* depth, const uint8_t* foreground, const std::vector<uint16_t>& cellLabel);

    // Clears the pixels of user `id`, calling taken(pixel) for each.
    template <class Taken>
    void take(uint16_t id, Taken&& taken) {
        for (size_t i = 0; i < labels_.size(); ++i) {
            if (labels_[i] != id) continue;
            taken(static_cast<int>(i));
            labels_[i] = 0;
        }
    }

    const uint16_t* data() const { return labels_.data(); }
    // The last spread()'s pixels of user `id`, and the sums of their x, y (pixels) and depth (mm).
    int count(int id) const { return count_[id]; }
    double sumX(int id) const { return sumX_[id]; }
    double sumY(int id) const { return sumY_[id]; }
    double sumZ(int id) const { return sumZ_[id]; }

    size_t memoryBytes() const;

private:
    uint16_t labelOfMixedPixel(const std::vector<uint16_t>& cellLabel, int cellX, int cellY, uint16_t depth) const;

    const CellSegmenter& segmenter_;
    int width_ = 0, height_ = 0;
    std::vector<uint16_t> labels_;
    std::vector<uint8_t> written_;  // per cell: 0 when its pixels in labels_ are all zero
    std::array<double, kMaxId + 1> sumX_{}, sumY_{}, sumZ_{};
    std::array<int, kMaxId + 1> count_{};
};

}  // namespace tracker
