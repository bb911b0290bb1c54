#pragma once
// The tracker's grid of cells over a depth picture: cellSize x cellSize pixels each (the last
// column and row cut by the picture's edge), numbered row by row. Its walks stay inside it, so
// the code that floods over cells states only which neighbour joins.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace tracker {

struct CellBounds {
    int x0, y0, x1, y1;  // pixels, x1 and y1 one past the last
};

class CellGrid {
public:
    CellGrid() = default;
    CellGrid(int width, int height, int cellSize)
        : width_(width),
          height_(height),
          cellSize_(std::max(1, cellSize)),
          columns_((width + cellSize_ - 1) / cellSize_),
          rows_((height + cellSize_ - 1) / cellSize_) {}

    int columns() const { return columns_; }
    int rows() const { return rows_; }
    int cellSize() const { return cellSize_; }
    size_t size() const { return static_cast<size_t>(columns_) * rows_; }

    // The cell's pixels, within the picture.
    CellBounds bounds(int cell) const {
        const int x0 = (cell % columns_) * cellSize_, y0 = (cell / columns_) * cellSize_;
        return {x0, y0, std::min(width_, x0 + cellSize_), std::min(height_, y0 + cellSize_)};
    }

    // Calls visit(n) for each neighbour n of `cell` in the grid: left, right, above, below.
    template <class Visit>
    void forEachNeighbour(int cell, Visit&& visit) const {
        const int x = cell % columns_, y = cell / columns_;
        if (x > 0) visit(cell - 1);
        if (x + 1 < columns_) visit(cell + 1);
        if (y > 0) visit(cell - columns_);
        if (y + 1 < rows_) visit(cell + columns_);
    }

    // Breadth first from the cells in `queue`: neighbour n of cell c joins the queue when
    // accept(c, n) says so (accept marks it, so that it joins once). `queue` ends holding every
    // cell reached; accept may add cells of its own.
    template <class Accept>
    void flood(std::vector<int>& queue, Accept&& accept) const {
        for (size_t head = 0; head < queue.size(); ++head) {
            const int c = queue[head];
            forEachNeighbour(c, [&](int n) {
                if (accept(c, n)) queue.push_back(n);
            });
        }
    }

private:
    int width_ = 0, height_ = 0, cellSize_ = 1, columns_ = 0, rows_ = 0;
};

}  // namespace tracker
