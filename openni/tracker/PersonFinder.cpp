#include "PersonFinder.h"

#include "Projection.h"

#include <algorithm>
#include <cmath>

namespace {
// Shapes, mm: a head seen from the front or the side, the shoulders under it, the cap of a head
// seen from above, and how far the floor lies below a standing person's head.
constexpr float kHeadBandMm = 220.0f;
constexpr float kHeadMinMm = 100.0f, kHeadMaxMm = 320.0f;
constexpr float kHeadMinHeightMm = 150.0f, kCutHeadMm = 60.0f;
constexpr float kShoulderBandMm = 250.0f, kShoulderMinMm = 250.0f, kShoulderReachMm = 450.0f;
constexpr float kShouldersOverHead = 1.2f;
constexpr float kBodyBelowHeadMm = 600.0f, kBodyHalfWidthMm = 450.0f;
constexpr float kCapDepthMm = 180.0f, kCapMaxSideMm = 380.0f;
constexpr float kCapMinArea = 0.012f, kCapMaxArea = 0.09f;  // m^2
constexpr float kHeightAboveFloorMm = 900.0f, kFromAboveMaxMm = 1000.0f;
constexpr float kCloseUpMm = 1300.0f, kTorsoMinMm = 200.0f, kTorsoMaxMm = 800.0f;
constexpr float kMinPersonArea = 0.05f;  // m^2
}  // namespace

PersonFinder::PersonFinder(const TrackerSettings& settings) : settings_(settings), floorCells_(settings) {}

float PersonFinder::continuity(float a, float b) const {
    return std::max(settings_.continuityBaseMm, settings_.continuityShare * std::min(a, b));
}

float PersonFinder::cellMm(float depthMm) const {
    return pixelSizeMm(depthMm, width_, settings_.horizontalFov) * cellSize_;
}

int PersonFinder::find(const uint16_t* depth, int width, int height, int cellSize, std::vector<float>& personDepth) {
    width_ = width, height_ = height, cellSize_ = std::max(1, cellSize);
    columns_ = (width + cellSize_ - 1) / cellSize_;
    rows_ = (height + cellSize_ - 1) / cellSize_;
    const size_t cells = static_cast<size_t>(columns_) * rows_;
    personDepth.assign(cells, 0.0f);
    if (!depth || width <= 0 || height <= 0) return 0;
    fillCells(depth);
    floorCells_.mark(cellDepth_, columns_, rows_, cellSize_, width_, height_, floor_);
    findSurfaces();
    int people = 0;
    for (int id = 0; id < static_cast<int>(surfaces_.size()); ++id) {
        const Shape shape = personShape(surfaces_[id], id);
        if (shape == Shape::None) continue;
        ++people;
        // From above, the flanks falling away from the shoulders read like a floor receding;
        // there is no floor at their depth.
        if (shape == Shape::FromAbove) takeFlanks(id);
        // Upright, a body reaches no farther sideways than its arms hanging: a chair or a shelf
        // at their depth beside them stays room.
        if (shape == Shape::Upright) keepNearColumn(id, headColumn_);
        for (size_t c = 0; c < cells; ++c) {
            if (surfaceOf_[c] != id) continue;
            personDepth[c] = cellDepth_[c];
            // The outline around them, half them and half the room: the caller keeps what of
            // it lies at their depth. Not the floor at their feet.
            const int x = static_cast<int>(c) % columns_, y = static_cast<int>(c) / columns_;
            for (int ny = std::max(0, y - 1); ny <= std::min(rows_ - 1, y + 1); ++ny)
                for (int nx = std::max(0, x - 1); nx <= std::min(columns_ - 1, x + 1); ++nx) {
                    const size_t n = static_cast<size_t>(ny) * columns_ + nx;
                    if (surfaceOf_[n] != id && !floor_[n] && personDepth[n] <= 0.0f) personDepth[n] = cellDepth_[c];
                }
        }
    }
    return people;
}

// Drops the surface's cells farther than kBodyHalfWidthMm sideways from `column`.
void PersonFinder::keepNearColumn(int id, int column) {
    for (int c = 0; c < static_cast<int>(surfaceOf_.size()); ++c) {
        if (surfaceOf_[c] != id) continue;
        if (std::abs(c % columns_ - column) * cellMm(cellDepth_[c]) > kBodyHalfWidthMm) surfaceOf_[c] = -1;
    }
}

// Joins the surface's floor-marked neighbours that continue it.
void PersonFinder::takeFlanks(int id) {
    queue_.clear();
    for (int c = 0; c < static_cast<int>(surfaceOf_.size()); ++c)
        if (surfaceOf_[c] == id) queue_.push_back(c);
    for (size_t head = 0; head < queue_.size(); ++head) {
        const int c = queue_[head];
        const int x = c % columns_, y = c / columns_;
        const float d = cellDepth_[c];
        const int neighbours[4] = {x > 0 ? c - 1 : -1, x + 1 < columns_ ? c + 1 : -1, y > 0 ? c - columns_ : -1,
                                   y + 1 < rows_ ? c + columns_ : -1};
        for (int n : neighbours) {
            if (n < 0 || !floor_[n] || surfaceOf_[n] >= 0) continue;
            const float other = cellDepth_[n];
            if (std::fabs(other - d) > continuity(d, other)) continue;
            surfaceOf_[n] = id;
            queue_.push_back(n);
        }
    }
}

// A cell's depth is the mean of its readings; a cell that reads too little, or holds two
// surfaces (an outline, half someone and half the wall behind), has none: a chain of outline
// cells, each a little more wall, would otherwise join a person to the room.
void PersonFinder::fillCells(const uint16_t* depth) {
    cellDepth_.assign(static_cast<size_t>(columns_) * rows_, 0.0f);
    for (int cy = 0; cy < rows_; ++cy) {
        for (int cx = 0; cx < columns_; ++cx) {
            int count = 0, all = 0;
            float sum = 0.0f;
            uint16_t nearest = UINT16_MAX, farthest = 0;
            for (int y = cy * cellSize_; y < std::min(height_, (cy + 1) * cellSize_); ++y)
                for (int x = cx * cellSize_; x < std::min(width_, (cx + 1) * cellSize_); ++x, ++all) {
                    const uint16_t d = depth[static_cast<size_t>(y) * width_ + x];
                    if (!d) continue;
                    sum += d, ++count;
                    nearest = std::min(nearest, d), farthest = std::max(farthest, d);
                }
            if (!count || count * 4 < all || farthest - nearest > 2.0f * continuity(nearest, farthest)) continue;
            cellDepth_[static_cast<size_t>(cy) * columns_ + cx] = sum / count;
        }
    }
}

void PersonFinder::findSurfaces() {
    surfaceOf_.assign(cellDepth_.size(), -1);
    surfaces_.clear();
    for (int seed = 0; seed < static_cast<int>(cellDepth_.size()); ++seed) {
        if (surfaceOf_[seed] >= 0 || cellDepth_[seed] <= 0.0f || floor_[seed]) continue;
        const int id = static_cast<int>(surfaces_.size());
        Surface s;
        s.x0 = columns_, s.y0 = rows_, s.x1 = -1, s.y1 = -1;
        s.nearest = cellDepth_[seed];
        queue_.assign(1, seed);
        surfaceOf_[seed] = id;
        for (size_t head = 0; head < queue_.size(); ++head) {
            const int c = queue_[head];
            const int x = c % columns_, y = c / columns_;
            const float d = cellDepth_[c];
            ++s.cells;
            s.depthSum += d;
            s.nearest = std::min(s.nearest, d);
            const float side = cellMm(d) * 0.001f;
            s.area += side * side;
            s.x0 = std::min(s.x0, x), s.x1 = std::max(s.x1, x), s.y0 = std::min(s.y0, y), s.y1 = std::max(s.y1, y);
            const int neighbours[4] = {x > 0 ? c - 1 : -1, x + 1 < columns_ ? c + 1 : -1, y > 0 ? c - columns_ : -1,
                                       y + 1 < rows_ ? c + columns_ : -1};
            for (int n : neighbours) {
                if (n < 0 || surfaceOf_[n] >= 0 || floor_[n]) continue;
                const float other = cellDepth_[n];
                if (other <= 0.0f || std::fabs(other - d) > continuity(d, other)) continue;
                surfaceOf_[n] = id;
                queue_.push_back(n);
            }
        }
        s.touchesTop = s.y0 == 0;
        s.touchesBottom = s.y1 == rows_ - 1;
        surfaces_.push_back(s);
    }
}

// Counts the surface's boundary: neighbours well behind it (it stands in front of them), and
// the rest (something nearer, or at its depth). The picture's edge, cells without readings and
// floor that continues the surface count as neither.
void PersonFinder::measureEdges(Surface& s, int id) const {
    for (int y = s.y0; y <= s.y1; ++y) {
        for (int x = s.x0; x <= s.x1; ++x) {
            const int c = y * columns_ + x;
            if (surfaceOf_[c] != id) continue;
            const float d = cellDepth_[c];
            const int neighbours[4] = {x > 0 ? c - 1 : -1, x + 1 < columns_ ? c + 1 : -1, y > 0 ? c - columns_ : -1,
                                       y + 1 < rows_ ? c + columns_ : -1};
            for (int n : neighbours) {
                if (n < 0 || surfaceOf_[n] == id) continue;
                const float other = cellDepth_[n];
                if (other <= 0.0f) continue;  // no reading says nothing
                // Floor continuing the surface: where they stand, or from above, the flanks
                // falling away from their shoulders, which read like a receding floor.
                if (floor_[n] && std::fabs(other - d) <= continuity(d, other)) continue;
                if (other > d + continuity(d, other)) {
                    ++s.edgeBehind;
                    s.behindSum += other;
                } else {
                    ++s.edgeOther;
                }
            }
        }
    }
}

PersonFinder::Shape PersonFinder::personShape(const Surface& candidate, int id) {
    if (candidate.area < kMinPersonArea || candidate.area > settings_.maxBodyAreaSquareMetres) return Shape::None;
    Surface s = candidate;
    measureEdges(s, id);
    if (hasHeadOnShoulders(s, id, headColumn_)) return Shape::Upright;
    if (seenFromAbove(s, id)) return Shape::FromAbove;
    if (closeUpTorso(s)) return Shape::CloseUp;
    return Shape::None;
}

// Upright: a head-wide cap on top (10-32 cm across), wider shoulders under it, and at least
// 60 cm of body below. The cap is followed down row by row until it widens into the shoulders
// or has a head's height; a head cut by the top of the picture needs only a few centimetres.
// Each column's top is tried, so a coat stand or a lamp beside someone does not hide their head.
bool PersonFinder::hasHeadOnShoulders(const Surface& s, int id, int& headColumn) {
    for (int x = s.x0; x <= s.x1; ++x) {
        int top = -1;
        for (int y = s.y0; y <= s.y1 && top < 0; ++y)
            if (surfaceOf_[y * columns_ + x] == id) top = y;
        if (top < 0) continue;
        const float mm = cellMm(cellDepth_[top * columns_ + x]);
        if ((s.y1 - top) * mm < kBodyBelowHeadMm) continue;
        const int headRows = std::max(2, static_cast<int>(std::lround(kHeadBandMm / mm)));
        // The cap: per row, the run of the surface that overlaps the run above.
        int hx0 = x, hx1 = x, capRows = 0;
        float headWidth = 0.0f;
        for (int y = top; y < std::min(rows_, top + headRows); ++y) {
            int rx0 = -1, rx1 = -1;
            for (int cx = std::max(0, hx0 - 1); cx <= std::min(columns_ - 1, hx1 + 1); ++cx) {
                if (surfaceOf_[y * columns_ + cx] != id) continue;
                if (rx0 < 0) rx0 = cx;
                rx1 = cx;
            }
            if (rx0 < 0) break;
            // The run reaches as far as the surface goes on either side.
            while (rx0 > 0 && surfaceOf_[y * columns_ + rx0 - 1] == id) --rx0;
            while (rx1 + 1 < columns_ && surfaceOf_[y * columns_ + rx1 + 1] == id) ++rx1;
            if ((rx1 - rx0 + 1) * mm > kHeadMaxMm) break;  // the shoulders
            hx0 = rx0, hx1 = rx1, ++capRows;
            headWidth = std::max(headWidth, (rx1 - rx0 + 1) * mm);
        }
        const float minCap = top == 0 ? kCutHeadMm : kHeadMinHeightMm;
        if (headWidth < kHeadMinMm || capRows * mm < minCap || !standsOut(id, top, capRows, hx0, hx1)) continue;
        // The shoulders: the surface's width just below the cap, within an arm's length of it.
        const int centre = (hx0 + hx1) / 2, reach = static_cast<int>(kShoulderReachMm / mm);
        const int shoulderRows = std::max(2, static_cast<int>(std::lround(kShoulderBandMm / mm)));
        int sx0 = columns_, sx1 = -1;
        for (int y = top + capRows; y < std::min(rows_, top + capRows + shoulderRows); ++y)
            for (int cx = std::max(0, centre - reach); cx <= std::min(columns_ - 1, centre + reach); ++cx)
                if (surfaceOf_[y * columns_ + cx] == id) sx0 = std::min(sx0, cx), sx1 = std::max(sx1, cx);
        const float shoulders = sx1 >= sx0 ? (sx1 - sx0 + 1) * mm : 0.0f;
        if (shoulders >= std::max(kShoulderMinMm, kShouldersOverHead * headWidth)) {
            headColumn = centre;
            return true;
        }
    }
    return false;
}

// Whether the cap (rows top..top+rows-1, columns x0..x1) stands in front of what lies beside and
// above it: a head has room behind it (or darkness, a doorway that never reads), a bump along a
// far wall or a shelf does not.
bool PersonFinder::standsOut(int id, int top, int rows, int x0, int x1) const {
    int behind = 0, other = 0;
    auto look = [&](int c, int n) {
        if (n < 0 || surfaceOf_[n] == id || cellDepth_[n] <= 0.0f) return;
        const float d = cellDepth_[c], there = cellDepth_[n];
        ++(there > d + continuity(d, there) ? behind : other);
    };
    for (int y = top; y < std::min(rows_, top + rows); ++y)
        for (int x = std::max(0, x0 - 1); x <= std::min(columns_ - 1, x1 + 1); ++x) {
            const int c = y * columns_ + x;
            if (surfaceOf_[c] != id) continue;
            look(c, x > 0 ? c - 1 : -1);
            look(c, x + 1 < columns_ ? c + 1 : -1);
            look(c, y > 0 ? c - columns_ : -1);
        }
    return other * 10 <= (behind + other) * 3;
}

// From the ceiling: a compact surface (a person from above is no more than a metre across, arms
// spread), whose nearest part is a head-sized cap, standing a body's height above what lies
// around it (the floor). Its flanks fall away steeply, and some of them read like a floor
// receding: so only half its edge needs to lie behind it.
bool PersonFinder::seenFromAbove(const Surface& s, int id) const {
    const float across = cellMm(s.meanDepth());
    if ((s.x1 - s.x0 + 1) * across > kFromAboveMaxMm || (s.y1 - s.y0 + 1) * across > kFromAboveMaxMm) return false;
    const int edges = s.edgeBehind + s.edgeOther;
    if (!s.edgeBehind || s.edgeBehind * 2 < edges) return false;
    if (s.behindSum / s.edgeBehind - s.nearest < kHeightAboveFloorMm) return false;
    float area = 0.0f;
    int cx0 = columns_, cy0 = rows_, cx1 = -1, cy1 = -1;
    for (int y = s.y0; y <= s.y1; ++y)
        for (int x = s.x0; x <= s.x1; ++x) {
            const int c = y * columns_ + x;
            if (surfaceOf_[c] != id || cellDepth_[c] > s.nearest + kCapDepthMm) continue;
            const float side = cellMm(cellDepth_[c]) * 0.001f;
            area += side * side;
            cx0 = std::min(cx0, x), cx1 = std::max(cx1, x), cy0 = std::min(cy0, y), cy1 = std::max(cy1, y);
        }
    const float mm = cellMm(s.nearest);
    return area >= kCapMinArea && area <= kCapMaxArea && (cx1 - cx0 + 1) * mm <= kCapMaxSideMm &&
           (cy1 - cy0 + 1) * mm <= kCapMaxSideMm;
}

// So close that the picture holds only the torso: it fills the picture from top to bottom, a
// torso's width, in front of what surrounds it.
bool PersonFinder::closeUpTorso(const Surface& s) const {
    if (!s.touchesTop || !s.touchesBottom || s.nearest > kCloseUpMm) return false;
    const float width = (s.x1 - s.x0 + 1) * cellMm(s.meanDepth());
    const int edges = s.edgeBehind + s.edgeOther;
    return width >= kTorsoMinMm && width <= kTorsoMaxMm && s.edgeBehind && s.edgeBehind * 10 >= edges * 6;
}
