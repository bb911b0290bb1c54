#pragma once
// Per pixel, the depth of the user that covered it (or a neighbouring cell) in the last frame,
// 0 where nobody: the background model keeps such readings out of the background, so a person
// who stands still keeps every pixel.

#include "CellGrid.h"
#include "CellSegmenter.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tracker {

class UserProtection {
public:
    void resize(int width, int height, const CellGrid& grid);

    // From this frame's users: `cellLabel` per cell, `cellDepth` their mean depth per cell
    // (0 where only weak foreground, whose mean `cells` give).
    void update(const CellGrid& grid, const std::vector<uint16_t>& cellLabel, const std::vector<float>& cellDepth,
                const std::vector<Cell>& cells);

    // The picture is mirrored from the next frame on.
    void mirror();

    const uint16_t* pixels() const { return protect_.data(); }
    size_t memoryBytes() const;

private:
    static constexpr uint16_t kUnknown = UINT16_MAX;
    int width_ = 0, height_ = 0;
    std::vector<uint16_t> protect_;      // per pixel
    std::vector<uint16_t> protectCell_;  // per cell: what its pixels in protect_ hold, or kUnknown
    std::vector<uint8_t> userInColumn_;  // per column, scratch
    std::vector<uint8_t> userInRow_;     // per row of cells, scratch
};

}  // namespace tracker
