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

size_t PeopleAtStart::memoryBytes() const { return depth_.capacity() * sizeof(float) + person_.capacity(); }

int PeopleAtStart::find(const uint16_t* depth) {
    return finder_.find(depth, width_, height_, segmenter_.cellSize(), depth_, person_);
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
