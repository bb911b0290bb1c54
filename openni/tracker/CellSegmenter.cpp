#include "CellSegmenter.h"

#include <algorithm>
#include <cmath>

CellSegmenter::CellSegmenter(const TrackerSettings& settings) : settings_(settings) {}

void CellSegmenter::reset(int width, int height) {
    width_ = width;
    height_ = height;
    cellSize_ = std::max(1, settings_.cellSize);
    columns_ = (width + cellSize_ - 1) / cellSize_;
    rows_ = (height + cellSize_ - 1) / cellSize_;
    cells_.assign(static_cast<size_t>(columns_) * rows_, Cell());
    blobOfCell_.assign(cells_.size(), -1);
    mixed_.assign(cells_.size(), 0);
    blobs_.clear();
    blobs_.reserve(cells_.size());
    stack_.clear();
    stack_.reserve(cells_.size());
}

size_t CellSegmenter::memoryBytes() const {
    return cells_.capacity() * sizeof(Cell) + blobOfCell_.capacity() * sizeof(int) + mixed_.capacity() +
           blobs_.capacity() * sizeof(Blob) + stack_.capacity() * sizeof(int);
}

float CellSegmenter::continuity(float a, float b) const {
    return std::max(settings_.continuityBaseMm, settings_.continuityShare * std::min(a, b));
}

void CellSegmenter::segment(const uint16_t* depth, const uint8_t* foreground) {
    fillCells(depth, foreground);
    findBlobs();
}

void CellSegmenter::fillCells(const uint16_t* depth, const uint8_t* foreground) {
    std::fill(cells_.begin(), cells_.end(), Cell());
    for (int y = 0; y < height_; ++y) {
        Cell* rowCells = &cells_[static_cast<size_t>(y / cellSize_) * columns_];
        const uint16_t* d = depth + static_cast<size_t>(y) * width_;
        const uint8_t* f = foreground + static_cast<size_t>(y) * width_;
        for (int x = 0; x < width_; ++x) {
            if (!f[x]) continue;
            Cell& c = rowCells[x / cellSize_];  // only for foreground pixels: few
            const uint16_t v = d[x];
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
    Blob& blob = blobs_[blobIndex];
    blob.minX = blob.maxX = seed % columns_;
    blob.minY = blob.maxY = seed / columns_;
    stack_.clear();
    stack_.push_back(seed);
    blobOfCell_[seed] = blobIndex;
    while (!stack_.empty()) {
        const int i = stack_.back();
        stack_.pop_back();
        const Cell& c = cells_[i];
        const int x = i % columns_, y = i / columns_;
        const float mean = c.mean();
        ++blob.cells;
        blob.pixels += c.count;
        blob.depthSum += c.depthSum;
        blob.cellXSum += x;
        blob.cellYSum += y;
        blob.minX = std::min(blob.minX, x);
        blob.maxX = std::max(blob.maxX, x);
        blob.minY = std::min(blob.minY, y);
        blob.maxY = std::max(blob.maxY, y);
        const int neighbours[4] = {x > 0 ? i - 1 : -1, x + 1 < columns_ ? i + 1 : -1, y > 0 ? i - columns_ : -1,
                                   y + 1 < rows_ ? i + columns_ : -1};
        for (int n : neighbours) {
            if (n < 0 || blobOfCell_[n] >= 0 || cells_[n].count == 0 || mixed_[n]) continue;
            const float other = cells_[n].mean();
            if (std::fabs(other - mean) > continuity(mean, other)) continue;
            blobOfCell_[n] = blobIndex;
            stack_.push_back(n);
        }
    }
}
