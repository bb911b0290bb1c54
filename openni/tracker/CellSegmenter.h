#pragma once
// Splits the foreground into bodies on a coarse grid of cells (cellSize x cellSize pixels).
//
// Each cell holds the count, mean, nearest and farthest depth of its foreground pixels.
// Neighbouring cells (4-connected) join one blob only when their mean depths are close, so a
// person in front of another, or in front of a wall, stays apart. Working on cells keeps this
// cheap; the pixel-exact outline comes back when labels are spread onto the foreground pixels.
// A cell holding two surfaces (its depths spread wider than the continuity allows) belongs to
// no blob: it would bridge the bodies it lies between; its pixels are settled one by one later.

#include "CellGrid.h"
#include "TrackerSettings.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tracker {

struct Cell {
    uint16_t count = 0;           // foreground pixels
    uint16_t nearest = 0;         // mm
    uint16_t farthest = 0;        // mm
    uint32_t depthSum = 0;        // mm
    uint16_t weakCount = 0;       // weak foreground pixels, kept apart
    uint32_t weakDepthSum = 0;    // mm
    uint16_t behindCount = 0;     // readings behind the background (something there moved away)
    uint32_t behindDepthSum = 0;  // mm
    float mean() const { return count ? static_cast<float>(depthSum) / count : 0.0f; }
    float weakMean() const { return weakCount ? static_cast<float>(weakDepthSum) / weakCount : 0.0f; }
};

struct Blob {
    int cells = 0;
    int pixels = 0;
    double depthSum = 0.0;  // mm, over pixels
    double cellXSum = 0.0;  // cell coordinates, over cells
    double cellYSum = 0.0;
    int minX = 0, minY = 0, maxX = 0, maxY = 0;  // cells
    float meanDepth() const { return pixels ? static_cast<float>(depthSum / pixels) : 0.0f; }
};

class CellSegmenter {
public:
    explicit CellSegmenter(const TrackerSettings& settings);

    void reset(int width, int height);

    // Fills the cells from one frame's depth and foreground flags (2 strong, 1 weak, 3 behind the
    // background), then finds the blobs of strong foreground.
    void segment(const uint16_t* depth, const uint8_t* foreground);

    // Depth difference in mm below which two neighbouring cells at these depths are one body.
    float continuity(float a, float b) const;

    const CellGrid& grid() const { return grid_; }
    int columns() const { return grid_.columns(); }
    int rows() const { return grid_.rows(); }
    int cellSize() const { return grid_.cellSize(); }
    const std::vector<Cell>& cells() const { return cells_; }
    // Index into blobs() per cell, -1 where the cell holds no foreground.
    const std::vector<int>& blobOfCell() const { return blobOfCell_; }
    const std::vector<Blob>& blobs() const { return blobs_; }
    // 1 per cell that holds two surfaces.
    const std::vector<uint8_t>& mixed() const { return mixed_; }
    size_t memoryBytes() const;

private:
    bool isMixed(const Cell& c) const;
    void fillCells(const uint16_t* depth, const uint8_t* foreground);
    void findBlobs();
    void grow(int seed, int blobIndex);

    const TrackerSettings& settings_;
    int width_ = 0, height_ = 0;
    CellGrid grid_;
    std::vector<Cell> cells_;
    std::vector<int> blobOfCell_;
    std::vector<uint8_t> mixed_;
    std::vector<Blob> blobs_;
    std::vector<int> queue_;
};

}  // namespace tracker
