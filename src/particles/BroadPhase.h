#pragma once
// Finds the pairs of particles whose bounding boxes overlap without testing every pair, so a
// collision pass costs about linear time in the number of particles instead of quadratic.
//
// Particles are binned by centre into a uniform grid whose cell is the largest radius
// binned, so a particle's partners lie in the few cells around its own. Particles the grid
// cannot hold well are "loose" and tested against every particle: radii more than four times
// the median (one huge disc would otherwise make every cell huge) and positions too far out to
// bin. Particles with a coordinate that is not finite are skipped: no comparison can find them
// overlapping anything.
//
// The overlap test is boxesOverlap, the same one collideWith starts with, so a pair listed here
// is exactly a pair that collideWith would not reject on the spot.

#include <cstddef>
#include <cstdint>
#include <vector>

class BaseParticle;

class BroadPhase {
public:
    // Lists, for every index a of `particles` as they stand, the indices b != a with
    // boxesOverlap(a, b), in ascending order. Returns false, listing nothing, when a dense scene
    // would need more than maxPairs entries: the caller then visits every pair instead.
    bool findPairs(const std::vector<BaseParticle*>& particles);

    // The partners of particle `a` found by the last successful findPairs, ascending.
    const int* partnersBegin(int a) const { return partners.data() + rowStart[a]; }
    const int* partnersEnd(int a) const { return partners.data() + rowStart[a + 1]; }

    // Bounds the scratch memory (about 12 bytes per entry) when everything overlaps everything.
    static constexpr std::size_t maxPairs = std::size_t(1) << 22;

private:
    struct Body {
        float x, y, radius;
    };
    enum class Kind : std::uint8_t { skipped, binned, loose };
    struct Pair {
        int row, partner;
    };

    void takeSnapshot(const std::vector<BaseParticle*>& particles);
    void chooseCellSize();
    void binParticles();
    int findCell(std::uint64_t key) const;
    bool collectPairs();
    bool addPartnersInCells(int i);
    bool addPartnersAmongLoose(int i);
    bool addPartnersAmongAll(int i);
    // Adds `partner` to the row of `row`; false once the pairs would pass maxPairs.
    bool emit(int row, int partner) {
        if (pairs.size() >= maxPairs) return false;
        pairs.push_back({row, partner});
        ++rowStart[row + 1];
        return true;
    }
    void sortIntoRows();

    std::vector<Body> bodies;
    std::vector<Kind> kinds;
    std::vector<int> loose;  // indices, ascending
    std::vector<float> radiusScratch;

    double cellSize = 0;            // pixels; 0 when no binned pair can overlap
    float largestBinnedRadius = 0;  // pixels

    // Open-addressed table from a cell's key to its number, and the cells' members.
    std::vector<int> slots;
    std::uint64_t slotMask = 0;
    int slotShift = 64;
    std::vector<std::uint64_t> cellKeys;
    std::vector<int> cellStart;     // per cell, then one past the last member
    std::vector<int> cellMembers;   // particle indices, grouped by cell
    std::vector<Body> cellBodies;   // their bodies, in the same order, for a tight scan
    std::vector<int> cellOfBinned;  // per entry of binnedOrder: its cell
    std::vector<int> binnedOrder;   // binned particle indices, ascending

    std::vector<int> cellCursor;  // write positions while filling cells, then rows

    std::vector<Pair> pairs;
    std::vector<int> rowStart;  // per particle, then one past the end
    std::vector<int> partners;
};
