#include "BroadPhase.h"

#include "BaseParticle.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// Cell coordinates are kept well inside 32 bits; particles binned beyond are loose instead.
constexpr double cellCoordinateLimit = 1 << 30;
// Radii above this many times the median make a particle loose.
constexpr float looseRadiusFactor = 4;

std::uint64_t cellKey(std::int64_t cx, std::int64_t cy) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(cy)) << 32) | static_cast<std::uint32_t>(cx);
}

// The reach of a query along one axis, widened a little beyond the exact one: the overlap test
// runs in float, the grid in double, and the margin covers the rounding of both (a relative
// part for the radii, an absolute part for far-out coordinates).
double paddedReach(double radii, float coordinate) {
    return radii * (1 + 1e-6) + std::fabs(static_cast<double>(coordinate)) * 1e-12;
}

std::int64_t clampedCell(double value) {
    return static_cast<std::int64_t>(std::clamp(value, -cellCoordinateLimit - 1, cellCoordinateLimit + 1));
}
}  // namespace

bool BroadPhase::findPairs(const std::vector<BaseParticle*>& particles) {
    takeSnapshot(particles);
    chooseCellSize();
    binParticles();
    if (!collectPairs()) {
        pairs.clear();
        return false;
    }
    sortIntoRows();
    return true;
}

void BroadPhase::takeSnapshot(const std::vector<BaseParticle*>& particles) {
    std::size_t n = particles.size();
    bodies.resize(n);
    kinds.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const BaseParticle& p = *particles[i];
        bodies[i] = {p.pos.x, p.pos.y, p.radius};
        // A NaN or infinite coordinate makes every per-axis comparison fail; so does a NaN or
        // minus infinite radius. An infinite radius reaches everything: loose.
        bool findable = std::isfinite(p.pos.x) && std::isfinite(p.pos.y) && !std::isnan(p.radius) &&
                        p.radius != -std::numeric_limits<float>::infinity();
        kinds[i] = !findable ? Kind::skipped : std::isinf(p.radius) ? Kind::loose : Kind::binned;
    }
}

void BroadPhase::chooseCellSize() {
    radiusScratch.clear();
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        if (kinds[i] == Kind::binned && bodies[i].radius > 0) radiusScratch.push_back(bodies[i].radius);
    }
    cellSize = 0;
    largestBinnedRadius = 0;
    // Without a positive radius among them no two binned particles can overlap.
    if (radiusScratch.empty()) return;

    auto middle = radiusScratch.begin() + radiusScratch.size() / 2;
    std::nth_element(radiusScratch.begin(), middle, radiusScratch.end());
    float limit = *middle * looseRadiusFactor;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        if (kinds[i] != Kind::binned) continue;
        if (bodies[i].radius > limit) {
            kinds[i] = Kind::loose;
        } else {
            largestBinnedRadius = std::max(largestBinnedRadius, bodies[i].radius);
        }
    }
    cellSize = largestBinnedRadius;
}

void BroadPhase::binParticles() {
    binnedOrder.clear();
    cellOfBinned.clear();
    cellKeys.clear();
    cellStart.clear();
    loose.clear();
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        if (kinds[i] == Kind::binned && cellSize > 0) {
            double cx = std::floor(bodies[i].x / cellSize);
            double cy = std::floor(bodies[i].y / cellSize);
            if (std::fabs(cx) > cellCoordinateLimit || std::fabs(cy) > cellCoordinateLimit) kinds[i] = Kind::loose;
        }
        if (kinds[i] == Kind::loose) loose.push_back(static_cast<int>(i));
        if (kinds[i] == Kind::binned && cellSize > 0) binnedOrder.push_back(static_cast<int>(i));
    }

    std::size_t capacity = 16;
    slotShift = 60;
    while (capacity < 2 * binnedOrder.size()) {
        capacity *= 2;
        --slotShift;
    }
    slotMask = capacity - 1;
    slots.assign(capacity, -1);

    // Count the members of each cell, numbering cells as they are first met.
    for (int i : binnedOrder) {
        auto key = cellKey(static_cast<std::int64_t>(std::floor(bodies[i].x / cellSize)),
                           static_cast<std::int64_t>(std::floor(bodies[i].y / cellSize)));
        std::uint64_t slot = (key * 0x9E3779B97F4A7C15ull) >> slotShift;
        while (slots[slot] != -1 && cellKeys[slots[slot]] != key) slot = (slot + 1) & slotMask;
        if (slots[slot] == -1) {
            slots[slot] = static_cast<int>(cellKeys.size());
            cellKeys.push_back(key);
            cellStart.push_back(0);
        }
        cellOfBinned.push_back(slots[slot]);
        ++cellStart[slots[slot]];
    }
    // Turn counts into starts, then place the members.
    int running = 0;
    for (int& start : cellStart) {
        int count = start;
        start = running;
        running += count;
    }
    cellStart.push_back(running);
    cellMembers.resize(binnedOrder.size());
    cellCursor.assign(cellStart.begin(), cellStart.end() - 1);
    cellBodies.resize(binnedOrder.size());
    for (std::size_t k = 0; k < binnedOrder.size(); ++k) {
        int place = cellCursor[cellOfBinned[k]]++;
        cellMembers[place] = binnedOrder[k];
        cellBodies[place] = bodies[binnedOrder[k]];
    }
}

int BroadPhase::findCell(std::uint64_t key) const {
    std::uint64_t slot = (key * 0x9E3779B97F4A7C15ull) >> slotShift;
    while (slots[slot] != -1) {
        if (cellKeys[slots[slot]] == key) return slots[slot];
        slot = (slot + 1) & slotMask;
    }
    return -1;
}

// Every particle i, in index order, adds itself to the row of each partner j. The rows thus
// come out ascending without sorting, and both directions of a pair are found by one test
// (boxesOverlap is symmetric).
bool BroadPhase::collectPairs() {
    pairs.clear();
    rowStart.assign(bodies.size() + 1, 0);  // counts rows while emitting
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        int index = static_cast<int>(i);
        bool fits = true;
        if (kinds[i] == Kind::binned) {
            fits = addPartnersInCells(index) && addPartnersAmongLoose(index);
        } else if (kinds[i] == Kind::loose) {
            fits = addPartnersAmongAll(index);
        }
        if (!fits) return false;
    }
    return true;
}

bool BroadPhase::addPartnersInCells(int i) {
    if (cellSize <= 0) return true;
    const Body& a = bodies[i];
    // A binned partner j has radius at most the largest binned one, so its centre lies within
    // the two radii of a's centre on each axis.
    double radii = static_cast<double>(a.radius) + largestBinnedRadius;
    if (radii <= 0) return true;
    double reachX = paddedReach(radii, a.x);
    double reachY = paddedReach(radii, a.y);
    std::int64_t xFirst = clampedCell(std::floor((a.x - reachX) / cellSize));
    std::int64_t xLast = clampedCell(std::floor((a.x + reachX) / cellSize));
    std::int64_t yFirst = clampedCell(std::floor((a.y - reachY) / cellSize));
    std::int64_t yLast = clampedCell(std::floor((a.y + reachY) / cellSize));
    for (std::int64_t cy = yFirst; cy <= yLast; ++cy) {
        for (std::int64_t cx = xFirst; cx <= xLast; ++cx) {
            int cell = findCell(cellKey(cx, cy));
            if (cell < 0) continue;
            for (int k = cellStart[cell]; k < cellStart[cell + 1]; ++k) {
                const Body& b = cellBodies[k];
                if (!boxesOverlap(a.x, a.y, a.radius, b.x, b.y, b.radius)) continue;
                int j = cellMembers[k];
                if (j != i && !emit(j, i)) return false;
            }
        }
    }
    return true;
}

bool BroadPhase::addPartnersAmongLoose(int i) {
    const Body& a = bodies[i];
    for (int j : loose) {
        const Body& b = bodies[j];
        if (boxesOverlap(a.x, a.y, a.radius, b.x, b.y, b.radius) && !emit(j, i)) return false;
    }
    return true;
}

bool BroadPhase::addPartnersAmongAll(int i) {
    const Body& a = bodies[i];
    for (std::size_t j = 0; j < bodies.size(); ++j) {
        const Body& b = bodies[j];
        if (static_cast<int>(j) == i || kinds[j] == Kind::skipped) continue;
        if (boxesOverlap(a.x, a.y, a.radius, b.x, b.y, b.radius) && !emit(static_cast<int>(j), i)) return false;
    }
    return true;
}

// A stable counting sort by row keeps each row in the order its entries were emitted.
void BroadPhase::sortIntoRows() {
    std::size_t n = bodies.size();
    for (std::size_t i = 0; i < n; ++i) rowStart[i + 1] += rowStart[i];
    partners.resize(pairs.size());
    cellCursor.assign(rowStart.begin(), rowStart.end() - 1);
    for (const Pair& pair : pairs) partners[cellCursor[pair.row]++] = pair.partner;
}
