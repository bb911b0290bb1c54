/*
 * Splits the cells of one user, or of a user and its partner, among the people the finder sees on
 * them. The order of calls is find() for the frame, people() to choose who is on the user, then
 * share(), which reads the list people() left and the finder's heads from that same find().
 * share() first gives out ids provisionally by rank in that list, and keepIds() then deals them
 * again by who held the cells before.
 */
#include "TouchingPeople.h"

#include <algorithm>

namespace tracker {

TouchingPeople::TouchingPeople(const TrackerSettings& settings, const CellSegmenter& segmenter)
    : segmenter_(segmenter), finder_(settings) {}

void TouchingPeople::resize(int width, int height) {
    width_ = width;
    height_ = height;
    // Person numbers from the old grid mean nothing now, so people() returns an empty list until
    // the next find().
    found_ = 0;
    depth_.assign(segmenter_.grid().size(), 0.0f);
    person_.assign(segmenter_.grid().size(), 0);
}

size_t TouchingPeople::memoryBytes() const {
    return depth_.capacity() * sizeof(float) + person_.capacity() +
           (cells_.capacity() + onUser_.capacity() + people_.capacity() + queue_.capacity()) * sizeof(int) +
           (ids_.capacity() + given_.capacity() + before_.capacity()) * sizeof(uint16_t) + waiting_.capacity();
}

void TouchingPeople::find(const uint16_t* depth) {
    found_ = finder_.find(depth, width_, height_, segmenter_.cellSize(), depth_, person_);
}

const std::vector<int>& TouchingPeople::people(uint16_t user, uint16_t partner,
                                               const std::vector<uint16_t>& cellLabel) {
    people_.clear();
    if (found_ < 2) return people_;
    cells_.assign(found_ + 1, 0);
    onUser_.assign(found_ + 1, 0);
    for (size_t c = 0; c < person_.size(); ++c) {
        if (!person_[c]) continue;
        ++cells_[person_[c]];
        // Partner cells count too, so someone whose cells are spread over both labels is still
        // found.
        onUser_[person_[c]] += cellLabel[c] == user || (partner && cellLabel[c] == partner);
    }
    // More than half is strict: of 40 cells, 21 on the user pass (42 > 40) and 20 do not.
    for (int k = 1; k <= found_; ++k)
        if (finder_.upright(k) && onUser_[k] * 2 > cells_[k]) people_.push_back(k);
    std::sort(people_.begin(), people_.end(), [&](int a, int b) { return onUser_[a] > onUser_[b]; });
    return people_;
}

// Seeds each share with its person's head (the finder's head cells on the user), grows it
// straight down first (the body under a head is that person's, whoever stands beside), then
// every way; where fronts meet, people part. Cells no share reaches stay the user's.
void TouchingPeople::share(uint16_t user, uint16_t partner, const std::vector<uint16_t>& newIds,
                           std::vector<uint16_t>& cellLabel) {
    const int columns = segmenter_.grid().columns();
    std::vector<uint16_t>& ids = ids_;
    ids.assign(1, user);
    if (partner) ids.push_back(partner);
    ids.insert(ids.end(), newIds.begin(), newIds.end());
    // With three people, no partner and one new id there are two ids, so the third in the list,
    // with the fewest cells on the user, gets no share.
    const size_t shares = std::min(people_.size(), ids.size());
    ids.resize(shares);
    // Copied before the partner is merged into the user, as keepIds() needs to know which of the
    // two held each cell.
    before_ = cellLabel;
    for (uint16_t& label : cellLabel)
        if (partner && label == partner) label = user;
    waiting_.assign(cellLabel.size(), 0);
    for (size_t c = 0; c < cellLabel.size(); ++c) waiting_[c] = cellLabel[c] == user;
    queue_.clear();
    for (size_t k = 0; k < shares; ++k) {
        const PersonFinder::HeadCells head = finder_.head(people_[k]);
        for (int y = head.top; y < head.top + head.rows; ++y)
            for (int x = head.x0; x <= head.x1; ++x) {
                const int c = y * columns + x;
                // Head cells off the user, or already claimed by an earlier share's head, are left
                // alone.
                if (!waiting_[c]) continue;
                waiting_[c] = 0;
                cellLabel[c] = ids[k];
                queue_.push_back(c);
            }
    }
    for (const bool downOnly : {true, false}) {
        // The second pass starts again from every claimed cell, not just the heads, so whole
        // columns spread sideways together.
        if (!downOnly) {
            queue_.clear();
            for (size_t c = 0; c < cellLabel.size(); ++c)
                if (!waiting_[c] && cellLabel[c] && std::find(ids.begin(), ids.end(), cellLabel[c]) != ids.end())
                    queue_.push_back(static_cast<int>(c));
        }
        segmenter_.grid().flood(queue_, [&](int c, int n) {
            // Clearing waiting_ on a claim gives each cell to the first front that reaches it. In
            // the first pass the column test keeps a share within its head's columns.
            if (!waiting_[n] || (downOnly && n % columns != c % columns)) return false;
            waiting_[n] = 0;
            cellLabel[n] = cellLabel[c];
            return true;
        });
    }
    for (size_t c = 0; c < cellLabel.size(); ++c)
        if (waiting_[c]) cellLabel[c] = user;
    keepIds(cellLabel);
}

// Each id goes to the share holding most of its cells before (greedily, most first), so people
// keep their ids; a user shared out the first time stays with its largest share.
void TouchingPeople::keepIds(std::vector<uint16_t>& cellLabel) {
    const size_t n = ids_.size();
    // Reuses cells_, so the counts from people() are gone after this.
    std::vector<int>& overlap = cells_;  // [share * n + id before]
    overlap.assign(n * n, 0);
    for (size_t c = 0; c < cellLabel.size(); ++c) {
        const auto now = std::find(ids_.begin(), ids_.end(), cellLabel[c]);
        const auto was = std::find(ids_.begin(), ids_.end(), before_[c]);
        // Ids are looked up by first match, so those in ids_ have to be distinct.
        if (now != ids_.end() && was != ids_.end()) ++overlap[(now - ids_.begin()) * n + (was - ids_.begin())];
    }
    std::vector<uint16_t>& given = given_;  // per share, its id from now on; 0 while none
    given.assign(n, 0);
    for (size_t round = 0; round < n; ++round) {
        long best = -1;
        // Zero overlaps stay eligible, so a new id that held no cells is still dealt out; -1 marks
        // a share or id already used. On a tie the lower index wins.
        for (size_t k = 0; k < n * n; ++k)
            if (overlap[k] >= 0 && !given[k / n] && (best < 0 || overlap[k] > overlap[best]))
                best = static_cast<long>(k);
        if (best < 0) break;
        // With ids 5 and 7 and overlaps 10, 40, 30, 5, the 40 at index 1 gives share 0 id 7.
        // Crossing out its row and column leaves the 30 at index 2, so share 1 gets id 5.
        given[best / n] = ids_[best % n];
        for (size_t k = 0; k < n * n; ++k)
            if (k / n == static_cast<size_t>(best) / n || k % n == static_cast<size_t>(best) % n) overlap[k] = -1;
    }
    // Each label is replaced once, from its provisional value, so two shares can swap ids without
    // merging.
    for (uint16_t& label : cellLabel) {
        const auto now = std::find(ids_.begin(), ids_.end(), label);
        if (now != ids_.end()) label = given[now - ids_.begin()];
    }
}

}  // namespace tracker
