/*
 * Turns user ids held per grid cell into ids per pixel, and adds up each user's pixel positions
 * and depths for a centre of mass. spread() walks the picture row by row over the segmenter's
 * cells of the same frame and asks labelOfMixedPixel() where a cell holds two depths. A flag per
 * cell remembers whether its pixels may hold labels, so cells that stay empty need no rewriting.
 * resize() has to run first, once the segmenter's grid has its size.
 */
#include "PixelLabels.h"

#include <algorithm>
#include <cmath>

namespace tracker {

PixelLabels::PixelLabels(const CellSegmenter& segmenter) : segmenter_(segmenter) {}

void PixelLabels::resize(int width, int height) {
    width_ = width;
    height_ = height;
    labels_.assign(static_cast<size_t>(width) * height, 0);
    written_.assign(segmenter_.grid().size(), 0);
}

// Flags in written_ may stay 1: that costs a needless wipe, whereas a 0 over nonzero pixels would
// leave stale labels.
void PixelLabels::clear() { std::fill(labels_.begin(), labels_.end(), 0); }

void PixelLabels::mirror() {
    for (int y = 0; y < height_; ++y)
        std::reverse(labels_.begin() + static_cast<size_t>(y) * width_,
                     labels_.begin() + static_cast<size_t>(y + 1) * width_);
    // Reversing moves labels under cells whose flag may be 0; spread() would then not wipe them if
    // the cell is empty.
    std::fill(written_.begin(), written_.end(), 1);
}

size_t PixelLabels::memoryBytes() const { return labels_.capacity() * sizeof(uint16_t) + written_.capacity(); }

// A pixel in a cell holding two depths takes the label of the neighbouring single-depth cell
// nearest to it in depth (0 when that cell is no user's).
uint16_t PixelLabels::labelOfMixedPixel(const std::vector<uint16_t>& cellLabel, int cellX, int cellY,
                                        uint16_t depth) const {
    const int columns = segmenter_.columns(), rows = segmenter_.rows();
    const std::vector<Cell>& cells = segmenter_.cells();
    const int own = cellY * columns + cellX;
    uint16_t best = cellLabel[own];
    // A neighbour has to be strictly closer in depth than this limit, or the cell's own label
    // stands. With a limit of 120, a pixel at 2000 beside cells averaging 2050 and 1990 has gaps
    // of 50 and 10 and takes the second's label.
    float bestDifference = segmenter_.continuity(depth, depth);
    for (int y = std::max(0, cellY - 1); y <= std::min(rows - 1, cellY + 1); ++y) {
        for (int x = std::max(0, cellX - 1); x <= std::min(columns - 1, cellX + 1); ++x) {
            const int n = y * columns + x;
            if (cells[n].count == 0 || segmenter_.mixed()[n]) continue;
            const float difference = std::fabs(cells[n].mean() - depth);
            if (difference < bestDifference) {
                bestDifference = difference;
                best = cellLabel[n];
            }
        }
    }
    return best;
}

void PixelLabels::spread(const uint16_t* depth, const uint8_t* foreground, const std::vector<uint16_t>& cellLabel) {
    const int columns = segmenter_.columns(), cellSize = segmenter_.cellSize();
    const std::vector<uint8_t>& mixedCell = segmenter_.mixed();
    // The sums describe this call alone: take() and mirror() change labels_ afterwards but not
    // these.
    sumX_.fill(0.0);
    sumY_.fill(0.0);
    sumZ_.fill(0.0);
    count_.fill(0);
    for (int y = 0; y < height_; ++y) {
        const int cellY = y / cellSize;
        const uint16_t* rowLabels = &cellLabel[static_cast<size_t>(cellY) * columns];
        const uint8_t* rowMixed = &mixedCell[static_cast<size_t>(cellY) * columns];
        const Cell* rowCells = &segmenter_.cells()[static_cast<size_t>(cellY) * columns];
        const size_t row = static_cast<size_t>(y) * width_;
        const bool lastRowOfCells = y % cellSize == cellSize - 1 || y == height_ - 1;
        for (int cellX = 0; cellX < columns; ++cellX) {
            const int begin = cellX * cellSize, end = std::min(width_, begin + cellSize);
            const Cell& c = rowCells[cellX];
            const size_t cell = static_cast<size_t>(cellY) * columns + cellX;
            if (!c.count && !c.weakCount) {
                // Most cells hold nobody frame after frame: their labels are zero already.
                if (written_[cell]) std::fill(&labels_[row + begin], &labels_[row + end], 0);
                // The flag covers every pixel row of the cell, so it drops only after the last is
                // wiped: with cells of 4, dropping it at row 0 would leave rows 1 to 3 stale.
                if (lastRowOfCells) written_[cell] = 0;
                continue;
            }
            written_[cell] = 1;
            for (int x = begin; x < end; ++x) {
                const size_t i = row + x;
                uint16_t label = 0;
                if (foreground[i] == 2) {
                    label = rowMixed[cellX] ? labelOfMixedPixel(cellLabel, cellX, cellY, depth[i]) : rowLabels[cellX];
                } else if (foreground[i] == 1 && rowLabels[cellX] && !rowMixed[cellX]) {
                    // Weak foreground counts only on the user's surface.
                    const float surface = c.count ? c.mean() : c.weakMean();
                    if (std::fabs(depth[i] - surface) <= segmenter_.continuity(surface, surface))
                        label = rowLabels[cellX];
                }
                labels_[i] = label;
                // Labels index arrays of 256 entries, so ids in cellLabel may not exceed 255.
                if (label) {
                    sumX_[label] += x;
                    sumY_[label] += y;
                    sumZ_[label] += depth[i];
                    ++count_[label];
                }
            }
        }
    }
}

}  // namespace tracker
