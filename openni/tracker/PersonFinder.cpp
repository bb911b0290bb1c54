#include "PersonFinder.h"

#include "Projection.h"

#include <algorithm>
#include <cmath>

namespace tracker {

namespace {
// Shapes, mm: a head seen from the front or the side, the shoulders under it, the cap of a head
// seen from above, and how far the floor lies below a standing person's head.
constexpr float kHeadBandMm = 220.0f;
constexpr float kHeadMinMm = 100.0f, kHeadMaxMm = 320.0f;
constexpr float kHeadMinHeightMm = 150.0f, kCutHeadMm = 60.0f;
constexpr float kShoulderBandMm = 250.0f, kShoulderMinMm = 250.0f, kShoulderReachMm = 450.0f;
constexpr float kShouldersOverHead = 1.2f;
constexpr float kMinShareArea = 0.15f;   // m^2: the least of a body (a child, seen in part) a head's share holds
constexpr float kAboveHeadMm = 150.0f;   // the most of a head's share above its cap (hair, the crown)
constexpr float kHeadsApartMm = 260.0f;  // caps closer than a head and its hair are one head
constexpr float kFootBandMm = 100.0f;    // how far above a surface's bottom its lowest cells lie
constexpr float kCutBodyMm = 1000.0f;    // the least of a body the picture's bottom cuts shows below the head's top
constexpr float kFaceOnSpread = 1.25f;   // a floor seen face on: top and bottom of the picture this alike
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

int PersonFinder::find(const uint16_t* depth, int width, int height, int cellSize, std::vector<float>& personDepth,
                       std::vector<uint8_t>& personOf) {
    grid_ = CellGrid(width, height, cellSize);
    width_ = width, height_ = height, cellSize_ = grid_.cellSize();
    columns_ = grid_.columns(), rows_ = grid_.rows();
    const size_t cells = grid_.size();
    personDepth.assign(cells, 0.0f);
    personOf.assign(cells, 0);
    upright_.clear();
    headOf_.clear();
    if (!depth || width <= 0 || height <= 0) return 0;
    fillCells(depth);
    floorCells_.mark(cellDepth_, columns_, rows_, cellSize_, width_, height_, floor_);
    looksDown_ = !floorCells_.planeFound() && looksDownOnTheFloor();
    findSurfaces();
    int people = 0;
    const int surfaces = static_cast<int>(surfaces_.size());
    for (int found = 0; found < surfaces; ++found) {
        const Shape shape = personShape(surfaces_[found], found);
        if (shape == Shape::None) continue;
        // From above, the flanks falling away from the shoulders read like a floor receding;
        // there is no floor at their depth.
        if (shape == Shape::FromAbove) takeFlanks(found);
        shareIds_.assign(1, found);
        if (shape == Shape::Upright) {
            if (heads_.size() > 1) shareAmongHeads(found, shareIds_);
            // Upright, a body reaches no farther sideways than its arms hanging: a chair or a
            // shelf at their depth beside them stays room.
            for (size_t k = 0; k < shareIds_.size(); ++k) keepNearColumn(shareIds_[k], heads_[k].centre);
        }
        for (size_t k = 0; k < shareIds_.size(); ++k) {
            const int marked = mark(shareIds_[k], personDepth, personOf, people + 1);
            if (marked) upright_.push_back(shape == Shape::Upright);
            if (marked) {
                const Head* h = shape == Shape::Upright ? &heads_[k] : nullptr;
                headOf_.push_back(h ? HeadCells{h->x0, h->x1, h->top, h->rows} : HeadCells());
            }
            people += marked;
        }
    }
    return people;
}

// Writes the surface's cells as person `person` (and its outline's depth); 1 when it has any.
int PersonFinder::mark(int id, std::vector<float>& personDepth, std::vector<uint8_t>& personOf, int person) const {
    const size_t cells = personDepth.size();
    bool any = false;
    for (size_t c = 0; c < cells; ++c) {
        if (surfaceOf_[c] != id) continue;
        any = true;
        personDepth[c] = cellDepth_[c];
        personOf[c] = static_cast<uint8_t>(std::min(person, 255));
        // The outline around them, half them and half the room: the caller keeps what of it
        // lies at their depth. Not the floor at their feet.
        const int x = static_cast<int>(c) % columns_, y = static_cast<int>(c) / columns_;
        for (int ny = std::max(0, y - 1); ny <= std::min(rows_ - 1, y + 1); ++ny)
            for (int nx = std::max(0, x - 1); nx <= std::min(columns_ - 1, x + 1); ++nx) {
                const size_t n = static_cast<size_t>(ny) * columns_ + nx;
                if (surfaceOf_[n] != id && !floor_[n] && personDepth[n] <= 0.0f) personDepth[n] = cellDepth_[c];
            }
    }
    return any ? 1 : 0;
}

// A camera on the ceiling sees the floor face on, about as far at the picture's top as at its
// bottom; one looking across a room sees the far wall at the top and the near floor at the
// bottom. Judged on the median reading of the top and bottom fifths of the picture.
bool PersonFinder::looksDownOnTheFloor() {
    const int band = std::max(1, rows_ / 5);
    auto medianOf = [&](int y0, int y1) {
        bandDepth_.clear();
        for (int c = y0 * columns_; c < y1 * columns_; ++c)
            if (cellDepth_[c] > 0.0f) bandDepth_.push_back(cellDepth_[c]);
        if (bandDepth_.size() * 4 < static_cast<size_t>((y1 - y0) * columns_)) return 0.0f;  // mostly unread
        std::nth_element(bandDepth_.begin(), bandDepth_.begin() + bandDepth_.size() / 2, bandDepth_.end());
        return bandDepth_[bandDepth_.size() / 2];
    };
    const float top = medianOf(0, band), bottom = medianOf(rows_ - band, rows_);
    return top > 0.0f && bottom > 0.0f && top <= kFaceOnSpread * bottom && bottom <= kFaceOnSpread * top;
}

// What the surface stands on: below its lowest cells (those within a foot's height of its
// bottom) lies something at its depth or nearer (the floor at its feet, whatever hides the rest
// of it), or nothing read: it stands; the picture's edge: it is cut there; the room behind it:
// it floats. A chair's back, a headrest or a coat hung on a chair ends in the air above the seat
// and column behind it; a person goes down to the floor or out of sight.
PersonFinder::Footing PersonFinder::footing(const Surface& s, int id) const {
    const int band = std::max(1, static_cast<int>(std::lround(kFootBandMm / cellMm(s.meanDepth()))));
    int standing = 0, cut = 0, floating = 0;
    for (int x = s.x0; x <= s.x1; ++x) {
        int bottom = -1;
        for (int y = s.y1; y >= std::max(s.y0, s.y1 - band + 1) && bottom < 0; --y)
            if (surfaceOf_[y * columns_ + x] == id) bottom = y;
        if (bottom < 0) continue;
        if (bottom == rows_ - 1) {
            ++cut;
            continue;
        }
        const float d = cellDepth_[bottom * columns_ + x];
        float below = 0.0f;  // the first read cell under it, past outline cells holding two surfaces
        for (int y = bottom + 1; y <= std::min(rows_ - 1, bottom + 3) && below <= 0.0f; ++y)
            below = cellDepth_[y * columns_ + x];
        if (below > d + continuity(d, below))
            ++floating;
        else
            ++standing;
    }
    if (floating > standing + cut) return Footing::Floats;
    return cut > standing ? Footing::Cut : Footing::Stands;
}

// A body the picture's bottom cuts shows at least a metre of itself from the top of its head:
// someone near enough for the picture to cut their legs is standing, their head well above
// where the picture ends (at a camera about a metre up). Furniture of shoulder height cut at
// its seat shows less; so do a child or someone seated that near, who are found when they move.
bool PersonFinder::tallEnoughWhenCut(const Surface& s) const {
    for (const Head& h : heads_) {
        const float mm = cellMm(cellDepth_[h.top * columns_ + h.centre] > 0.0f ? cellDepth_[h.top * columns_ + h.centre]
                                                                               : s.meanDepth());
        if ((s.y1 + 1 - h.top) * mm < kCutBodyMm) return false;
    }
    return true;
}

// Several heads on one surface: people standing close. Each share must be the size of a body
// and have its head on top: a smaller share, or one reaching well above its cap, grew from a
// bump on someone's shoulder or arm, not from a head. That cap is dropped and the surface shared
// again among the others.
void PersonFinder::shareAmongHeads(int id, std::vector<int>& ids) {
    members_.clear();
    for (int c = 0; c < static_cast<int>(surfaceOf_.size()); ++c)
        if (surfaceOf_[c] == id) members_.push_back(c);
    const size_t surfaces = surfaces_.size();
    while (heads_.size() > 1) {
        growShares(id, ids);
        shareArea_.assign(ids.size(), 0.0f);
        shareTop_.assign(ids.size(), rows_);
        for (const int c : members_) {
            const auto k = std::find(ids.begin(), ids.end(), surfaceOf_[c]);
            if (k == ids.end()) continue;
            const float side = cellMm(cellDepth_[c]) * 0.001f;
            shareArea_[k - ids.begin()] += side * side;
            shareTop_[k - ids.begin()] = std::min(shareTop_[k - ids.begin()], c / columns_);
        }
        int wrong = -1;
        for (size_t k = 0; k < ids.size() && wrong < 0; ++k) {
            const Head& h = heads_[k];
            const float mm = cellMm(
                cellDepth_[h.top * columns_ + h.centre] > 0.0f ? cellDepth_[h.top * columns_ + h.centre] : 1000.0f);
            if (shareArea_[k] < kMinShareArea || (h.top - shareTop_[k]) * mm > kAboveHeadMm)
                wrong = static_cast<int>(k);
        }
        if (wrong < 0) return;
        for (const int c : members_) surfaceOf_[c] = id;
        surfaces_.resize(surfaces);
        heads_.erase(heads_.begin() + wrong);
    }
    ids.assign(1, id);
}

// Each head's cap seeds a share that grows
// through the surface, across smooth parts first (a body is smoother than where two touch), then
// into the rest; cells no head reaches are nobody's. The first head keeps the surface's id,
// the others get new ones, listed in `ids` in the order of heads_.
void PersonFinder::growShares(int id, std::vector<int>& ids) {
    ids.assign(1, id);
    queue_.clear();
    for (size_t k = 0; k < heads_.size(); ++k) {
        const int share = k == 0 ? id : static_cast<int>(surfaces_.size());
        if (k > 0) {
            surfaces_.push_back(surfaces_[id]);
            ids.push_back(share);
        }
        const Head& h = heads_[k];
        for (int y = h.top; y < std::min(rows_, h.top + h.rows); ++y)
            for (int x = h.x0; x <= h.x1; ++x) {
                const int c = y * columns_ + x;
                if (surfaceOf_[c] != id || k == 0) {
                    if (surfaceOf_[c] == id) queue_.push_back(c);
                    continue;
                }
                surfaceOf_[c] = share;
                queue_.push_back(c);
            }
    }
    // Cells still holding `id` but not a seed are unclaimed: marked apart until a share reaches them.
    constexpr int kUnclaimed = -2;
    std::vector<uint8_t> seeded(surfaceOf_.size(), 0);
    for (const int c : queue_) seeded[c] = 1;
    for (size_t c = 0; c < surfaceOf_.size(); ++c)
        if (surfaceOf_[c] == id && !seeded[c]) surfaceOf_[c] = kUnclaimed;
    for (const float share : {0.35f, 1.0f}) {
        if (share == 1.0f) {
            queue_.clear();
            for (size_t c = 0; c < surfaceOf_.size(); ++c)
                if (std::find(ids.begin(), ids.end(), surfaceOf_[c]) != ids.end())
                    queue_.push_back(static_cast<int>(c));
        }
        grid_.flood(queue_, [&](int c, int n) {
            if (surfaceOf_[n] != kUnclaimed) return false;
            const float d = cellDepth_[c], other = cellDepth_[n];
            if (std::fabs(other - d) > share * continuity(d, other)) return false;
            surfaceOf_[n] = surfaceOf_[c];
            return true;
        });
    }
    for (int& owner : surfaceOf_)
        if (owner == kUnclaimed) owner = -1;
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
    grid_.flood(queue_, [&](int c, int n) {
        if (!floor_[n] || surfaceOf_[n] >= 0) return false;
        const float d = cellDepth_[c], other = cellDepth_[n];
        if (std::fabs(other - d) > continuity(d, other)) return false;
        surfaceOf_[n] = id;
        return true;
    });
}

// A cell's depth is the mean of its readings; a cell that reads too little, or holds two
// surfaces (an outline, half someone and half the wall behind), has none: a chain of outline
// cells, each a little more wall, would otherwise join a person to the room.
void PersonFinder::fillCells(const uint16_t* depth) {
    cellDepth_.assign(grid_.size(), 0.0f);
    for (int c = 0; c < static_cast<int>(grid_.size()); ++c) {
        const CellBounds b = grid_.bounds(c);
        int count = 0, all = 0;
        float sum = 0.0f;
        uint16_t nearest = UINT16_MAX, farthest = 0;
        for (int y = b.y0; y < b.y1; ++y)
            for (int x = b.x0; x < b.x1; ++x, ++all) {
                const uint16_t d = depth[static_cast<size_t>(y) * width_ + x];
                if (!d) continue;
                sum += d, ++count;
                nearest = std::min(nearest, d), farthest = std::max(farthest, d);
            }
        if (!count || count * 4 < all || farthest - nearest > 2.0f * continuity(nearest, farthest)) continue;
        cellDepth_[c] = sum / count;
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
        grid_.flood(queue_, [&](int c, int n) {
            if (surfaceOf_[n] >= 0 || floor_[n]) return false;
            const float d = cellDepth_[c], other = cellDepth_[n];
            if (other <= 0.0f || std::fabs(other - d) > continuity(d, other)) return false;
            surfaceOf_[n] = id;
            return true;
        });
        for (const int c : queue_) {
            const int x = c % columns_, y = c / columns_;
            const float d = cellDepth_[c];
            ++s.cells;
            s.depthSum += d;
            s.nearest = std::min(s.nearest, d);
            const float side = cellMm(d) * 0.001f;
            s.area += side * side;
            s.x0 = std::min(s.x0, x), s.x1 = std::max(s.x1, x), s.y0 = std::min(s.y0, y), s.y1 = std::max(s.y1, y);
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
    if (candidate.area < kMinPersonArea) return Shape::None;
    Surface s = candidate;
    measureEdges(s, id);
    // Several people close together make one surface larger than a body: each needs a head.
    if (hasHeadOnShoulders(s, id) && candidate.area <= settings_.maxBodyAreaSquareMetres * heads_.size()) {
        const Footing footing = this->footing(s, id);
        if (footing == Footing::Stands || (footing == Footing::Cut && tallEnoughWhenCut(s))) return Shape::Upright;
    }
    if (candidate.area > settings_.maxBodyAreaSquareMetres) return Shape::None;
    if (looksDown_ && seenFromAbove(s, id)) return Shape::FromAbove;
    if (closeUpTorso(s)) return Shape::CloseUp;
    return Shape::None;
}

// Upright: a head-wide cap on top (10-32 cm across), wider shoulders under it, and at least
// 60 cm of body below. The cap is followed down row by row until it widens into the shoulders
// or has a head's height; a head cut by the top of the picture needs only a few centimetres.
// Each column's top is tried, so a coat stand or a lamp beside someone does not hide their head;
// every head is kept (heads_), people standing close share one surface.
bool PersonFinder::hasHeadOnShoulders(const Surface& s, int id) {
    heads_.clear();
    for (int x = s.x0; x <= s.x1; ++x) {
        if (std::any_of(heads_.begin(), heads_.end(), [&](const Head& h) { return x >= h.x0 && x <= h.x1; })) continue;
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
        if (shoulders < std::max(kShoulderMinMm, kShouldersOverHead * headWidth)) continue;
        // Another cap closer than a head's width (hair, a hat, a hand on it) is this head again;
        // two people shoulder to shoulder have their heads a shoulder's width apart.
        const bool again = std::any_of(heads_.begin(), heads_.end(),
                                       [&](const Head& h) { return std::abs(h.centre - centre) * mm < kHeadsApartMm; });
        if (!again) heads_.push_back({centre, top, hx0, hx1, capRows});
    }
    return !heads_.empty();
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

}  // namespace tracker
