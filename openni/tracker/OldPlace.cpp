#include "OldPlace.h"

#include "Projection.h"

#include <algorithm>
#include <cmath>

namespace tracker {

namespace {
// A user's cell may hold only weak foreground (where it continues the user's surface).
float surfaceDepth(const Cell& cell) { return cell.count ? cell.mean() : cell.weakMean(); }
}  // namespace

OldPlace::OldPlace(const TrackerSettings& settings, const CellSegmenter& segmenter, BackgroundModel& background)
    : settings_(settings), segmenter_(segmenter), background_(background) {}

void OldPlace::resize(int width, int height) {
    width_ = width;
    height_ = height;
    const size_t cells = segmenter_.grid().size();
    trial_.assign(cells, 0);
    depth_.assign(cells, 0.0f);
    pieces_.clear();
    pieces_.reserve(UINT8_MAX);
    queue_.clear();
    queue_.reserve(cells);
}

size_t OldPlace::memoryBytes() const {
    return trial_.capacity() + depth_.capacity() * sizeof(float) + pieces_.capacity() * sizeof(uint16_t) +
           queue_.capacity() * sizeof(int);
}

bool OldPlace::uncoversRoom(int x0, int y0, int x1, int y1, float meanDepth, int pixels) const {
    const std::vector<Cell>& cells = segmenter_.cells();
    const int columns = segmenter_.columns(), rows = segmenter_.rows(), cellSize = segmenter_.cellSize();
    // As far as a person reaches: the room they uncover lies on the far side of their old place.
    const int margin =
        static_cast<int>(800.0f / (pixelSizeMm(meanDepth, width_, settings_.horizontalFov) * cellSize)) + 1;
    int behind = 0;
    const float farEnough = meanDepth + segmenter_.continuity(meanDepth, meanDepth);
    for (int y = std::max(0, y0 - margin); y <= std::min(rows - 1, y1 + margin); ++y) {
        for (int x = std::max(0, x0 - margin); x <= std::min(columns - 1, x1 + margin); ++x) {
            const Cell& c = cells[y * columns + x];
            if (c.behindCount < 2 || c.behindDepthSum < farEnough * c.behindCount) continue;
            behind += c.behindCount;
        }
    }
    return behind * 4 >= pixels;
}

// Mean reading of a cell's pixels that match the background, 0 when too few do or when the
// cell is floor.
float OldPlace::depthOfCell(int cell, const uint16_t* depth) const {
    const int cellSize = segmenter_.cellSize();
    const CellBounds b = segmenter_.grid().bounds(cell);
    int count = 0;
    float sum = 0.0f;
    for (int y = b.y0; y < b.y1; ++y) {
        for (int x = b.x0; x < b.x1; ++x) {
            const int i = y * width_ + x;
            const float bg = background_.background(i);
            if (!depth[i] || bg <= 0.0f || std::fabs(depth[i] - bg) > background_.threshold(bg)) continue;
            ++count;
            sum += depth[i];
        }
    }
    if (count * 4 < cellSize * cellSize) return 0.0f;
    const float mean = sum / count;
    return recedesLikeAFloor(cell, mean) ? 0.0f : mean;
}

// Floor recedes row by row upwards, a body stands upright. Over n rows the floor seen from a
// camera 2 m up recedes by about n * depth^2 / (2 m * focal length); half of that is the
// limit. Judged on the background two cells above and below (16 rows apart): a real camera's
// readings sit on disparity levels (6 cm apart at 2.5 m), so one cell's own rows cannot tell
// a floor's few centimetres from a step between levels.
bool OldPlace::recedesLikeAFloor(int cell, float depthMm) const {
    const int columns = segmenter_.columns(), rows = segmenter_.rows(), cellSize = segmenter_.cellSize();
    const int x = cell % columns, y = cell / columns;
    const int above = std::max(0, y - 2), below = std::min(rows - 1, y + 2);
    if (below <= above) return false;
    const float top = backgroundCellDepth(above * columns + x), bottom = backgroundCellDepth(below * columns + x);
    if (top <= 0.0f || bottom <= 0.0f) return false;
    const float focal = static_cast<float>(width_ / (2.0 * std::tan(settings_.horizontalFov / 2.0)));
    const float floorStep = (below - above) * cellSize * depthMm * depthMm / (2000.0f * focal);
    return top - bottom > 0.5f * floorStep;
}

// Mean background depth of a cell, 0 when less than a quarter of it is known.
float OldPlace::backgroundCellDepth(int cell) const {
    const int cellSize = segmenter_.cellSize();
    const CellBounds b = segmenter_.grid().bounds(cell);
    int count = 0;
    float sum = 0.0f;
    for (int y = b.y0; y < b.y1; ++y)
        for (int x = b.x0; x < b.x1; ++x) {
            const float bg = background_.background(y * width_ + x);
            if (bg > 0.0f) sum += bg, ++count;
        }
    return count * 4 >= cellSize * cellSize ? sum / count : 0.0f;
}

// Whether what find() found (the user, its merged pieces and the old place, marked in
// trial_) has a body's shape: no larger than a body, and ending within a person's reach of
// the piece that moved. A stretch of wall, floor or table at the piece's depth goes on past
// that reach (`cut` cells at the edge of the reach would have been taken too).
bool OldPlace::hasBodyShape(int cut) const {
    const int cellSize = segmenter_.cellSize();
    float area = 0.0f;
    int count = 0;
    for (int i = 0; i < static_cast<int>(trial_.size()); ++i) {
        if (!trial_[i]) continue;
        const float side = pixelSizeMm(depth_[i], width_, settings_.horizontalFov) * cellSize * 0.001f;
        area += side * side;
        ++count;
    }
    return area <= settings_.maxBodyAreaSquareMetres && cut * 20 <= count;
}

// A new user beside room that was just uncovered (readings behind the background) is something
// that was part of the background and has begun to move: the cells around it that still match
// the background at its depth are the rest of it. Grown on trial into trial_; nothing changes
// until take().
bool OldPlace::find(uint16_t id, const uint16_t* depth, const std::vector<uint16_t>& cellLabel,
                    const std::vector<uint16_t>& freshIds) {
    const std::vector<Cell>& cells = segmenter_.cells();
    const std::vector<uint8_t>& mixed = segmenter_.mixed();
    const int columns = segmenter_.columns(), rows = segmenter_.rows(), cellSize = segmenter_.cellSize();
    int x0 = columns, y0 = rows, x1 = -1, y1 = -1, pixels = 0;
    double depthSum = 0.0;
    for (int i = 0; i < static_cast<int>(cellLabel.size()); ++i) {
        if (cellLabel[i] != id) continue;
        const int x = i % columns, y = i / columns;
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        pixels += cells[i].count;
        depthSum += cells[i].depthSum;
    }
    if (x1 < 0 || pixels == 0) return false;
    const float meanDepth = static_cast<float>(depthSum / pixels);
    if (!uncoversRoom(x0, y0, x1, y1, meanDepth, pixels)) return false;
    // Whatever it grows into lies within a person's reach of the part that moved (which may be
    // a leg or a shoulder): sideways 0.7 m, up and down 1.9 m.
    const float cellMm = pixelSizeMm(meanDepth, width_, settings_.horizontalFov) * cellSize;
    const int reachX = static_cast<int>(700.0f / cellMm) + 1, reachY = static_cast<int>(1900.0f / cellMm) + 1;
    const int rx0 = std::max(0, x0 - reachX), rx1 = std::min(columns - 1, x1 + reachX);
    const int ry0 = std::max(0, y0 - reachY), ry1 = std::min(rows - 1, y1 + reachY);
    auto isFresh = [&](uint16_t user) { return std::find(freshIds.begin(), freshIds.end(), user) != freshIds.end(); };

    std::fill(trial_.begin(), trial_.end(), 0);
    pieces_.clear();
    queue_.clear();
    for (int i = 0; i < static_cast<int>(cellLabel.size()); ++i)
        if (cellLabel[i] == id) queue_.push_back(i), trial_[i] = 1, depth_[i] = surfaceDepth(cells[i]);
    bool grew = false;
    int cut = 0;
    segmenter_.grid().flood(queue_, [&](int c, int n) {
        if (trial_[n]) return false;
        const float here = depth_[c];
        const int nx = n % columns, ny = n / columns;
        const bool inReach = nx >= rx0 && nx <= rx1 && ny >= ry0 && ny <= ry1;
        const uint16_t other = cellLabel[n];
        if (inReach && other && other != id && isFresh(other) && cells[n].count &&
            std::fabs(cells[n].mean() - here) <= segmenter_.continuity(cells[n].mean(), here)) {
            // Another new piece of the same thing (a leg apart from the body): all of it joins.
            for (int p = 0; p < static_cast<int>(cellLabel.size()); ++p)
                if (cellLabel[p] == other) trial_[p] = 1, depth_[p] = surfaceDepth(cells[p]), queue_.push_back(p);
            pieces_.push_back(other);
            grew = true;
            return false;
        }
        if (other) return false;
        if (!inReach) {
            if (mixed[n] || cells[n].count) return false;
        } else if (mixed[n]) {
            // The outline, half them and half the room behind: its pixels at their depth are
            // theirs, but it leads nowhere.
            trial_[n] = 3;
            depth_[n] = here;
            return false;
        } else if (cells[n].count) {
            // Another part of them that moved, too small to be anyone on its own.
            if (std::fabs(cells[n].mean() - here) > segmenter_.continuity(cells[n].mean(), here)) return false;
            trial_[n] = 2;
            depth_[n] = cells[n].mean();
            grew = true;
            return true;
        }
        // Continuous with the cell it grows from, and within a body's depth of the user: not
        // along the floor into the room.
        const float there = depthOfCell(n, depth);
        if (there <= 0.0f || std::fabs(there - here) > segmenter_.continuity(there, here) ||
            std::fabs(there - meanDepth) > 2.0f * segmenter_.continuity(meanDepth, meanDepth))
            return false;
        if (!inReach) {
            ++cut;
            return false;
        }
        trial_[n] = 2;
        depth_[n] = there;
        grew = true;
        return true;
    });
    return grew && hasBodyShape(cut);
}

void OldPlace::take(uint16_t id, std::vector<uint16_t>& cellLabel, std::vector<float>& cellDepth) {
    for (int n = 0; n < static_cast<int>(trial_.size()); ++n) {
        if (!trial_[n]) continue;
        if (trial_[n] != 3) cellLabel[n] = id;
        if (trial_[n] == 1) continue;
        const float there = depth_[n];
        if (trial_[n] == 2) cellDepth[n] = there;
        const CellBounds b = segmenter_.grid().bounds(n);
        for (int py = b.y0; py < b.y1; ++py) {
            for (int px = b.x0; px < b.x1; ++px) {
                const int p = py * width_ + px;
                const float bg = background_.background(p);
                if (bg > 0.0f && std::fabs(bg - there) <= segmenter_.continuity(there, there)) background_.forget(p);
            }
        }
    }
}

}  // namespace tracker
