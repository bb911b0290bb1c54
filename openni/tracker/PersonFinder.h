#pragma once
// Finds people in one depth frame by their shape, without motion: someone already in the room
// when the tracker starts is part of the first background, and would otherwise be found only
// once they move (and then only the parts that moved).
//
// On the cell grid, the frame is split into surfaces: neighbouring cells at about the same depth
// join, outline cells holding two surfaces join nothing, floor cells (FloorCells) part them. A surface is a person when it
// is the size of one and
// - upright: its top is a head (10-32 cm wide for about 22 cm, room behind it) above wider
//   shoulders, and it stands on something (the floor at its depth, something nearer that hides
//   its legs) or, cut by the picture's bottom, shows a metre below the head's top: a chair's
//   back and headrest end in the air above the seat. What of the surface lies more than 45 cm
//   to the side of the head is not theirs. A surface with several heads is several people
//   standing close (shoulder to shoulder): it is shared out by growing from each head through
//   the smoothest surface first, each share a body's size with its head on top;
// - seen from above, where the camera looks down on the floor (no floor plane faces the
//   picture's up, and the picture's top reads as far as its bottom): its nearest part is a
//   head-sized cap and everything around it lies at least a body's height farther (the floor).
//   Across a room, a body's nearest part is never its head, and a chest of drawers before a
//   far wall has that shape;
// - close to the camera: it fills the picture from top to bottom, a torso's width, within
//   1.3 m, in front of what surrounds it.
// Furniture of a person's height fails the head (a coat stand's pole, a lamp's shade, a
// bookshelf's flat top) or the size; walls and doors continue into the room.

#include "CellGrid.h"
#include "FloorCells.h"
#include "TrackerSettings.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tracker {

class PersonFinder {
public:
    explicit PersonFinder(const TrackerSettings& settings);

    // Finds the people in `depth` (mm, 0 = no reading). Writes per cell of cellSize x cellSize
    // pixels the mean depth of the person covering it into `personDepth`, 0 where nobody (their
    // outline cells too), and into `personOf` which person (1..) the cell's surface is, 0 where
    // nobody. Returns how many people were found.
    int find(const uint16_t* depth, int width, int height, int cellSize, std::vector<float>& personDepth,
             std::vector<uint8_t>& personOf);
    // Whether person `person` (1..) of the last find() was found upright (head on shoulders,
    // standing or cut by the picture's bottom), not from above or close up.
    bool upright(int person) const {
        return person >= 1 && person <= static_cast<int>(upright_.size()) && upright_[person - 1];
    }

    // The cells of the head of person `person` (1..) of the last find(), when found upright:
    // columns x0..x1, rows top..top + rows - 1. All zero otherwise.
    struct HeadCells {
        int x0 = 0, x1 = 0, top = 0, rows = 0;
    };
    HeadCells head(int person) const {
        return person >= 1 && person <= static_cast<int>(headOf_.size()) ? headOf_[person - 1] : HeadCells();
    }

private:
    struct Surface {
        int cells = 0;
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // cells
        float nearest = 0.0f;                // mm
        double depthSum = 0.0;               // mm, over cells
        float area = 0.0f;                   // m^2, front of the camera
        int edgeBehind = 0;                  // boundary neighbours well behind the surface
        int edgeOther = 0;                   // boundary neighbours nearer or at its depth
        double behindSum = 0.0;              // mm, depth of the neighbours behind
        bool touchesTop = false, touchesBottom = false;
        float meanDepth() const { return cells ? static_cast<float>(depthSum / cells) : 0.0f; }
    };

    enum class Shape { None, Upright, FromAbove, CloseUp };

    // A head found on a surface: its centre column, top row and the cap's columns and rows.
    struct Head {
        int centre = 0, top = 0, x0 = 0, x1 = 0, rows = 0;
    };

    void fillCells(const uint16_t* depth);
    void findSurfaces();
    void measureEdges(Surface& surface, int id) const;
    Shape personShape(const Surface& surface, int id);
    void takeFlanks(int id);
    bool hasHeadOnShoulders(const Surface& surface, int id);
    void shareAmongHeads(int id, std::vector<int>& ids);
    void growShares(int id, std::vector<int>& ids);
    bool standsOut(int id, int top, int rows, int x0, int x1) const;
    enum class Footing { Stands, Cut, Floats };
    Footing footing(const Surface& surface, int id) const;
    bool tallEnoughWhenCut(const Surface& surface) const;
    bool looksDownOnTheFloor();
    void keepNearColumn(int id, int column);
    int mark(int id, std::vector<float>& personDepth, std::vector<uint8_t>& personOf, int person) const;
    bool seenFromAbove(const Surface& surface, int id) const;
    bool closeUpTorso(const Surface& surface) const;
    float continuity(float a, float b) const;
    float cellMm(float depthMm) const;

    const TrackerSettings& settings_;
    FloorCells floorCells_;
    CellGrid grid_;
    int width_ = 0, height_ = 0, cellSize_ = 4, columns_ = 0, rows_ = 0;  // grid_'s, at hand
    std::vector<float> cellDepth_;                                        // mm, mean reading, 0 when too few read
    std::vector<uint8_t> floor_;
    std::vector<int> surfaceOf_;  // per cell, -1 none
    std::vector<Surface> surfaces_;
    std::vector<int> queue_;
    std::vector<Head> heads_;  // of the last surface found upright
    std::vector<int> shareIds_;
    std::vector<float> bandDepth_;   // scratch for looksDownOnTheFloor
    std::vector<int> members_;       // scratch for shareAmongHeads: the shared surface's cells
    std::vector<float> shareArea_;   // scratch for shareAmongHeads, m^2 per share
    std::vector<int> shareTop_;      // scratch for shareAmongHeads, top row per share
    bool looksDown_ = false;         // the camera looks down on the floor from the ceiling
    std::vector<bool> upright_;      // per person found, whether upright
    std::vector<HeadCells> headOf_;  // per person found, their head when upright
};

}  // namespace tracker
