#include "UserProtection.h"

#include <algorithm>

namespace tracker {

void UserProtection::resize(int width, int height, const CellGrid& grid) {
    width_ = width;
    height_ = height;
    protect_.assign(static_cast<size_t>(width) * height, 0);
    protectCell_.assign(grid.size(), 0);
    userInColumn_.assign(grid.columns(), 0);
    userInRow_.assign(grid.rows(), 0);
}

size_t UserProtection::memoryBytes() const {
    return protect_.capacity() * sizeof(uint16_t) + protectCell_.capacity() * sizeof(uint16_t) +
           userInColumn_.capacity() + userInRow_.capacity();
}

void UserProtection::mirror() {
    for (int y = 0; y < height_; ++y)
        std::reverse(protect_.begin() + static_cast<size_t>(y) * width_,
                     protect_.begin() + static_cast<size_t>(y + 1) * width_);
    // The cell grid need not mirror onto itself: every cell is written afresh next frame.
    std::fill(protectCell_.begin(), protectCell_.end(), kUnknown);
}

void UserProtection::update(const CellGrid& grid, const std::vector<uint16_t>& cellLabel,
                            const std::vector<float>& cellDepth, const std::vector<Cell>& cells) {
    const int columns = grid.columns(), rows = grid.rows();
    auto depthOf = [&](int c) -> float {
        if (!cellLabel[c]) return 0.0f;
        return cellDepth[c] > 0.0f ? cellDepth[c] : cells[c].weakMean();
    };
    // Per row, whether a user holds a cell in it: most rows and their neighbours hold nobody.
    for (int y = 0; y < rows; ++y) {
        const uint16_t* row = &cellLabel[static_cast<size_t>(y) * columns];
        userInRow_[y] = std::any_of(row, row + columns, [](uint16_t id) { return id != 0; });
    }
    for (int y = 0; y < rows; ++y) {
        // Per column, whether a user holds a cell in this row or the ones next to it: cells
        // far from everyone skip the search around them.
        const int top = std::max(0, y - 1), bottom = std::min(rows - 1, y + 1);
        const bool anyNear = userInRow_[top] || userInRow_[y] || userInRow_[bottom];
        for (int x = 0; anyNear && x < columns; ++x) {
            uint8_t any = 0;
            for (int ny = top; ny <= bottom; ++ny) any |= cellLabel[ny * columns + x] != 0;
            userInColumn_[x] = any;
        }
        for (int x = 0; x < columns; ++x) {
            const int c = y * columns + x;
            const bool near = anyNear && (userInColumn_[x] || (x > 0 && userInColumn_[x - 1]) ||
                                          (x + 1 < columns && userInColumn_[x + 1]));
            float d = near ? depthOf(c) : 0.0f;
            for (int ny = top; near && ny <= bottom && d <= 0.0f; ++ny)
                for (int nx = std::max(0, x - 1); nx <= std::min(columns - 1, x + 1) && d <= 0.0f; ++nx)
                    d = depthOf(ny * columns + nx);
            const uint16_t value = static_cast<uint16_t>(std::clamp(d, 0.0f, 65534.0f));
            // Most cells hold nobody frame after frame: their pixels already say so.
            if (value == protectCell_[c]) continue;
            protectCell_[c] = value;
            const CellBounds b = grid.bounds(c);
            for (int py = b.y0; py < b.y1; ++py)
                std::fill(&protect_[static_cast<size_t>(py) * width_ + b.x0],
                          &protect_[static_cast<size_t>(py) * width_ + b.x1], value);
        }
    }
}

}  // namespace tracker
