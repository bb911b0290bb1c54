#include "FloorCells.h"

#include "Projection.h"

#include <algorithm>
#include <cmath>

namespace tracker {

namespace {
constexpr int kFloorTrials = 300;
constexpr float kFloorUpCosine = 0.64f;  // a camera tilted up to 50 degrees
}  // namespace

FloorCells::FloorCells(const TrackerSettings& settings) : settings_(settings) {}

// The floor: the plane through most cells whose normal points up within 50 degrees of the
// picture's up, with nothing below it and covering a quarter of the picture's lower half,
// fitted from the frame itself (no calibration). Tried from triples of cells in
// the lower half of the picture, in a fixed order so that every run finds the same plane. A
// cell within a few centimetres of it (more for far, noisier readings) is floor.
bool FloorCells::markFloorPlane() {
    using Point = FloorPoint;
    std::vector<Point>& points = floorPoints_;
    points.clear();
    for (int c = 0; c < static_cast<int>(depth_->size()); ++c) {
        const float d = (*depth_)[c];
        if (d <= 0.0f) continue;
        const Point3f p =
            projectiveToRealWorld(Point3f{((c % columns_) + 0.5f) * cellSize_, ((c / columns_) + 0.5f) * cellSize_, d},
                                  width_, height_, settings_.horizontalFov, settings_.verticalFov);
        points.push_back({p.x, p.y, p.z, c});
    }
    auto lowerHalf = [&](const Point& p) { return p.cell / columns_ >= rows_ / 2; };
    const size_t lower = static_cast<size_t>(std::count_if(points.begin(), points.end(), lowerHalf));
    if (lower < 100) return false;
    auto tolerance = [](float z) { return 40.0f + 0.015f * z; };
    uint32_t random = 12345u;
    auto pick = [&]() {
        for (;;) {
            random = random * 1664525u + 1013904223u;
            const Point& p = points[(random >> 8) % points.size()];
            if (lowerHalf(p)) return p;
        }
    };
    float best[4] = {0, 0, 0, 0};
    int bestCount = 0;
    for (int trial = 0; trial < kFloorTrials; ++trial) {
        const Point a = pick(), b = pick(), c = pick();
        const float ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z, vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
        float nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
        const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
        if (length <= 0.0f) continue;
        nx /= length, ny /= length, nz /= length;
        if (ny < 0.0f) nx = -nx, ny = -ny, nz = -nz;  // pointing up
        if (ny < kFloorUpCosine) continue;
        const float offset = -(nx * a.x + ny * a.y + nz * a.z);
        if (offset <= 0.0f) continue;  // the camera must be above it
        int count = 0, below = 0, sampled = 0;
        for (size_t i = 0; i < points.size(); i += 3, ++sampled) {
            const Point& p = points[i];
            const float distance = nx * p.x + ny * p.y + nz * p.z + offset;
            count += std::fabs(distance) <= tolerance(p.z);
            below += distance < -tolerance(p.z);
        }
        // Nothing lies under a floor: a plane through a body or a table has half the room below.
        if (below * 50 > sampled) continue;
        if (count > bestCount) bestCount = count, best[0] = nx, best[1] = ny, best[2] = nz, best[3] = offset;
    }
    // A floor covers a good part of the picture's lower half.
    if (bestCount * 3 * 4 < static_cast<int>(lower)) return false;
    for (const Point& p : points)
        (*floor_)[p.cell] = std::fabs(best[0] * p.x + best[1] * p.y + best[2] * p.z + best[3]) <= tolerance(p.z);
    return true;
}

void FloorCells::mark(const std::vector<float>& cellDepth, int columns, int rows, int cellSize, int width, int height,
                      std::vector<uint8_t>& floor) {
    depth_ = &cellDepth, floor_ = &floor;
    columns_ = columns, rows_ = rows, cellSize_ = cellSize, width_ = width, height_ = height;
    floor.assign(cellDepth.size(), 0);
    planeFound_ = markFloorPlane();
    if (!planeFound_) markRecedingCells();
}

// Without a floor plane (a camera on the ceiling sees the floor face on, and a floor it sees at
// a slant may not read well enough to fit): a floor recedes row by row upwards, steadily: the nearest read cell two to four rows above is
// farther and the one below nearer, each by a share of what a floor seen from a camera 0.5-3 m
// above it does over that many rows, and by more than the noise of a cell's mean reading (a
// centimetre and a percent). Where nothing below reads (the picture's edge, readings lost on a
// grazing floor), two cells above must recede, and the other way round. A body stands upright;
// the top of a head against the wall behind it jumps far more than a floor recedes.
void FloorCells::markRecedingCells() {
    const float focal = static_cast<float>(width_ / (2.0 * std::tan(settings_.horizontalFov / 2.0)));
    auto depthAt = [&](int y, int x) { return y >= 0 && y < rows_ ? (*depth_)[y * columns_ + x] : 0.0f; };
    // The nearest read cell 2-4 rows from `y` in direction `dir`; its depth, and the rows apart.
    auto nearestRead = [&](int y, int x, int dir, int& apart) {
        for (apart = 2; apart <= 4; ++apart)
            if (const float d = depthAt(y + dir * apart, x); d > 0.0f) return d;
        apart = 0;
        return 0.0f;
    };
    for (int y = 0; y < rows_; ++y) {
        for (int x = 0; x < columns_; ++x) {
            const float here = depthAt(y, x);
            if (here <= 0.0f) continue;
            // What a floor recedes over one cell seen from a camera 2 m above it.
            const float perCell = cellSize_ * here * here / (2000.0f * focal);
            const float noise = 10.0f + 0.01f * here;
            auto recedes = [&](float farther, float nearer, int apart) {
                const float step = farther - nearer;
                return step > std::max(0.25f * apart * perCell, noise) && step < 4.0f * apart * perCell;
            };
            int up = 0, down = 0;
            const float top = nearestRead(y, x, -1, up), bottom = nearestRead(y, x, 1, down);
            bool floor = false;
            if (up && down) {
                floor = recedes(top, here, up) && recedes(here, bottom, down);
            } else if (up) {
                int further = 0;
                const float higher = nearestRead(y - up, x, -1, further);
                floor = further && recedes(higher, top, further) && recedes(top, here, up);
            } else if (down) {
                int further = 0;
                const float lower = nearestRead(y + down, x, 1, further);
                floor = further && recedes(here, bottom, down) && recedes(bottom, lower, further);
            }
            (*floor_)[y * columns_ + x] = floor;
        }
    }
}

}  // namespace tracker
