#pragma once
// People who walk in touching (a child at an adult's side) are one blob from their first frame,
// so motion gives them one user. While a user found by motion is new and wider than one person,
// the person finder looks at it every few frames: when it finds two or more people standing
// upright, most of each on that user, the user is shared out among them,
// and while new the two are looked at again together (touching people walking side by side
// slide one's cells into the other's). Each share grows from
// that person's head through the user's cells, straight down first, then every way, so everyone
// comes out whole, parted where the fronts meet, not cut by a straight line. The largest keeps the id; the
// others become users whose cells seed the next frames as any user's do, so ids stay with people
// as they walk apart.

#include "CellSegmenter.h"
#include "PersonFinder.h"
#include "TrackerSettings.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tracker {

class TouchingPeople {
public:
    TouchingPeople(const TrackerSettings& settings, const CellSegmenter& segmenter);

    void resize(int width, int height);

    // Runs the finder on the frame. Afterwards people() tells who is on a user.
    void find(const uint16_t* depth);
    // The people found upright of whom more than half the cells are `user`'s or `partner`'s (a
    // user shared out of it, 0 for none) in `cellLabel`; numbered as the finder did (1..),
    // largest first.
    const std::vector<int>& people(uint16_t user, uint16_t partner, const std::vector<uint16_t>& cellLabel);
    // Shares the cells of `user` and `partner` out among people() (those beyond the ids there
    // are, user, partner and newIds, are left out). Each id goes to the share that held most of
    // its cells before; a user shared the first time stays with its largest share. Cells no
    // share reaches are `user`'s.
    void share(uint16_t user, uint16_t partner, const std::vector<uint16_t>& newIds, std::vector<uint16_t>& cellLabel);

    size_t memoryBytes() const;

private:
    void keepIds(std::vector<uint16_t>& cellLabel);

    const CellSegmenter& segmenter_;
    PersonFinder finder_;
    int width_ = 0, height_ = 0;
    int found_ = 0;
    std::vector<float> depth_;
    std::vector<uint8_t> person_;
    std::vector<int> cells_, onUser_;  // per person found
    std::vector<uint8_t> waiting_;     // per cell: the user's, no share's yet
    std::vector<int> people_;
    std::vector<int> queue_;
    std::vector<uint16_t> ids_;     // the shares' ids, the user's first
    std::vector<uint16_t> given_;   // per share, its id after keepIds
    std::vector<uint16_t> before_;  // per cell, the label before sharing
};

}  // namespace tracker
