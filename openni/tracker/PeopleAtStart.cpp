#include "PeopleAtStart.h"

#include <algorithm>
#include <cmath>

namespace tracker {

PeopleAtStart::PeopleAtStart(const TrackerSettings& settings, const CellSegmenter& segmenter,
                             BackgroundModel& background)
    : segmenter_(segmenter), background_(background), finder_(settings) {}

void PeopleAtStart::resize(int width, int height) {
    width_ = width;
    height_ = height;
    depth_.assign(segmenter_.grid().size(), 0.0f);
    person_.assign(segmenter_.grid().size(), 0);
}

size_t PeopleAtStart::memoryBytes() const {
    return (depth_.capacity() + learntDepth_.capacity()) * sizeof(float) + person_.capacity() +
           learntPerson_.capacity() + learnt_.capacity() * sizeof(uint16_t);
}

int PeopleAtStart::find(const uint16_t* depth, const uint8_t* foreground) {
    const int people = finder_.find(depth, width_, height_, segmenter_.cellSize(), depth_, person_);
    return people ? keepThoseInTheBackground(people, foreground) : 0;
}

// Keeps the people found other than upright, and those more than half of whose cells the finder,
// run on the learnt background, finds a person's too, or that read in front of it; numbers them
// again from 1. Returns how many are left.
int PeopleAtStart::keepThoseInTheBackground(int people, const uint8_t* foreground) {
    std::vector<uint8_t> upright(people + 1, 0);  // the second find below forgets the first's
    for (int k = 1; k <= people; ++k) upright[k] = finder_.upright(k);
    if (std::find(upright.begin(), upright.end(), 1) == upright.end()) return people;
    learnt_.resize(static_cast<size_t>(width_) * height_);
    for (size_t p = 0; p < learnt_.size(); ++p)
        learnt_[p] = static_cast<uint16_t>(std::clamp(background_.background(static_cast<int>(p)), 0.0f, 65535.0f));
    finder_.find(learnt_.data(), width_, height_, segmenter_.cellSize(), learntDepth_, learntPerson_);
    std::vector<int> cells(people + 1, 0), found(people + 1, 0);
    for (size_t c = 0; c < person_.size(); ++c) {
        if (!person_[c]) continue;
        ++cells[person_[c]];
        found[person_[c]] += learntPerson_[c] != 0 || inFront(static_cast<int>(c), foreground);
    }
    std::vector<uint8_t> renumbered(people + 1, 0);
    int kept = 0;
    for (int k = 1; k <= people; ++k)
        if (!upright[k] || found[k] * 2 > cells[k]) renumbered[k] = static_cast<uint8_t>(++kept);
    if (kept == people) return people;
    for (size_t c = 0; c < person_.size(); ++c) {
        if (person_[c] && !renumbered[person_[c]]) depth_[c] = 0.0f;
        person_[c] = renumbered[person_[c]];
    }
    dropOutlinesOfNobody();
    return kept;
}

// Whether most of the cell's readings lie clearly in front of the background.
bool PeopleAtStart::inFront(int cell, const uint8_t* foreground) const {
    const CellBounds b = segmenter_.grid().bounds(cell);
    int front = 0, all = 0;
    for (int y = b.y0; y < b.y1; ++y)
        for (int x = b.x0; x < b.x1; ++x, ++all) front += foreground[y * width_ + x] == 2;
    return front * 2 > all;
}

// An outline cell (a depth but no person) stays only beside someone kept.
void PeopleAtStart::dropOutlinesOfNobody() {
    const int columns = segmenter_.columns(), rows = static_cast<int>(person_.size()) / std::max(1, columns);
    for (size_t c = 0; c < person_.size(); ++c) {
        if (person_[c]) continue;
        if (depth_[c] <= 0.0f) continue;
        const int x = static_cast<int>(c) % columns, y = static_cast<int>(c) / columns;
        bool beside = false;
        for (int ny = std::max(0, y - 1); ny <= std::min(rows - 1, y + 1) && !beside; ++ny)
            for (int nx = std::max(0, x - 1); nx <= std::min(columns - 1, x + 1) && !beside; ++nx)
                beside = person_[static_cast<size_t>(ny) * columns + nx] != 0;
        if (!beside) depth_[c] = 0.0f;
    }
}

void PeopleAtStart::takeFromBackground(const uint16_t* depth, uint8_t* foreground) {
    const int columns = segmenter_.columns(), cellSize = segmenter_.cellSize();
    auto personAt = [&](int x, int y) { return depth_[(y / cellSize) * columns + x / cellSize]; };
    for (int y = 0; y < height_; ++y) {
        int left = -1;  // the last pixel of room to the left
        for (int x = 0; x < width_; ++x) {
            const float there = personAt(x, y);
            const int p = y * width_ + x;
            if (there <= 0.0f) {
                if (background_.background(p) > 0.0f) left = x;
                continue;
            }
            int right = x + 1;
            while (right < width_ && (personAt(right, y) > 0.0f || background_.background(y * width_ + right) <= 0.0f))
                ++right;
            const float near = segmenter_.continuity(there, there);
            const float bg = background_.background(p);
            if (bg > 0.0f && std::fabs(bg - there) <= near)
                background_.forget(p, roomBehind(y, left, right, x, there + near));
            if (depth[p] && std::fabs(depth[p] - there) <= near) foreground[p] = 2;
        }
    }
}

// The room's depth at column x of row y, between the room's pixels at columns left and right
// (-1 or width: none), when it lies beyond `beyond`; else 0.
uint16_t PeopleAtStart::roomBehind(int y, int left, int right, int x, float beyond) const {
    const float a = left >= 0 ? background_.background(y * width_ + left) : 0.0f;
    const float b = right < width_ ? background_.background(y * width_ + right) : 0.0f;
    float room = 0.0f;
    if (a > 0.0f && b > 0.0f)
        room = a + (b - a) * (x - left) / static_cast<float>(right - left);
    else
        room = std::max(a, b);
    return room > beyond ? static_cast<uint16_t>(std::min(room, 65535.0f)) : 0;
}

}  // namespace tracker
