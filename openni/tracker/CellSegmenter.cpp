/*
 * Turns one frame's depth and foreground flags into per-cell sums, then into connected groups of
 * cells with their totals. A reset sizes every array for the picture, so it has to come before the
 * first frame and again whenever the size changes. Each frame then refills the cells, marks the
 * mixed ones and floods from each unclaimed cell that holds strong foreground. The results stay in
 * members that the next frame overwrites.
 */
#include "CellSegmenter.h"

#include <algorithm>
#include <cmath>

namespace tracker {

CellSegmenter::CellSegmenter(const TrackerSettings& settings) : settings_(settings) {}

void CellSegmenter::reset(int width, int height) {
    width_ = width;
    height_ = height;
    grid_ = CellGrid(width, height, settings_.cellSize);
    cells_.assign(grid_.size(), Cell());
    blobOfCell_.assign(cells_.size(), -1);
    mixed_.assign(cells_.size(), 0);
    blobs_.clear();
    // There can be no more blobs than cells, and a cell enters the queue once per frame, so
    // neither vector reallocates while segmenting.
    blobs_.reserve(cells_.size());
    queue_.clear();
    queue_.reserve(cells_.size());
}

size_t CellSegmenter::memoryBytes() const {
    return cells_.capacity() * sizeof(Cell) + blobOfCell_.capacity() * sizeof(int) + mixed_.capacity() +
           blobs_.capacity() * sizeof(Blob) + queue_.capacity() * sizeof(int);
}

// The nearer depth sets the share, so swapping the arguments gives the same limit.
float CellSegmenter::continuity(float a, float b) const {
    return std::max(settings_.continuityBaseMm, settings_.continuityShare * std::min(a, b));
}

void CellSegmenter::segment(const uint16_t* depth, const uint8_t* foreground) {
    fillCells(depth, foreground);
    findBlobs();
}

void CellSegmenter::fillCells(const uint16_t* depth, const uint8_t* foreground) {
    std::fill(cells_.begin(), cells_.end(), Cell());
    const int columns = grid_.columns(), cellSize = grid_.cellSize();
    for (int y = 0; y < height_; ++y) {
        Cell* rowCells = &cells_[static_cast<size_t>(y / cellSize) * columns];
        const uint16_t* d = depth + static_cast<size_t>(y) * width_;
        const uint8_t* f = foreground + static_cast<size_t>(y) * width_;
        for (int x = 0; x < width_; ++x) {
            if (!f[x]) continue;
            Cell& c = rowCells[x / cellSize];  // only for foreground pixels: few
            const uint16_t v = d[x];
            // Behind and weak pixels skip the strong totals below, so a cell holding only these
            // keeps count 0 and joins no blob.
            if (f[x] == 3) {
                ++c.behindCount;
                c.behindDepthSum += d[x];
                continue;
            }
            if (f[x] == 1) {
                ++c.weakCount;
                c.weakDepthSum += v;
                continue;
            }
            // nearest starts at 0, which no reading could undercut, so the first one must set it.
            if (c.count == 0 || v < c.nearest) c.nearest = v;
            if (v > c.farthest) c.farthest = v;
            ++c.count;
            c.depthSum += v;
        }
    }
}

bool CellSegmenter::isMixed(const Cell& c) const {
    return c.count && (c.farthest - c.nearest) > continuity(c.nearest, c.farthest);
}

void CellSegmenter::findBlobs() {
    std::fill(blobOfCell_.begin(), blobOfCell_.end(), -1);
    // Marked for all cells before any blob grows, because the flood looks at neighbours the scan
    // has not reached yet.
    for (size_t i = 0; i < cells_.size(); ++i) mixed_[i] = isMixed(cells_[i]);
    blobs_.clear();
    for (int i = 0; i < static_cast<int>(cells_.size()); ++i) {
        if (cells_[i].count == 0 || mixed_[i] || blobOfCell_[i] >= 0) continue;
        blobs_.push_back(Blob());
        grow(i, static_cast<int>(blobs_.size()) - 1);
    }
}

// Flood fill from `seed` over neighbouring cells whose depths are continuous.
void CellSegmenter::grow(int seed, int blobIndex) {
    queue_.assign(1, seed);
    blobOfCell_[seed] = blobIndex;
    grid_.flood(queue_, [&](int c, int n) {
        if (blobOfCell_[n] >= 0 || cells_[n].count == 0 || mixed_[n]) return false;
        // Compared with the adjoining cell, not the seed: at a limit of 100 mm, cells at 2000,
        // 2080 and 2160 join in a chain though the ends differ by 160.
        const float mean = cells_[c].mean(), other = cells_[n].mean();
        if (std::fabs(other - mean) > continuity(mean, other)) return false;
        blobOfCell_[n] = blobIndex;
        return true;
    });
    Blob& blob = blobs_[blobIndex];
    const int columns = grid_.columns();
    // Starts at the seed, since the default 0 would pin the minimum to the picture's corner.
    blob.minX = blob.maxX = seed % columns;
    blob.minY = blob.maxY = seed / columns;
    for (const int i : queue_) {
        const int x = i % columns, y = i / columns;
        ++blob.cells;
        blob.pixels += cells_[i].count;
        blob.depthSum += cells_[i].depthSum;
        blob.cellXSum += x;
        blob.cellYSum += y;
        blob.minX = std::min(blob.minX, x);
        blob.maxX = std::max(blob.maxX, x);
        blob.minY = std::min(blob.minY, y);
        blob.maxY = std::max(blob.maxY, y);
    }
}

}  // namespace tracker
