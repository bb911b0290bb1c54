// Someone in the picture from the first frame is part of the first background. When they start
// to move, the first piece that moves becomes a user and takes back the rest of its old place:
// the background cells around it at its depth. What it takes must have a body's shape: no more
// than a body's area, and ending within a person's reach of the piece. A stretch of wall, floor
// or table at the piece's depth goes on past that, so it is never taken, however the piece came
// about (a hand held low, a flicker of noise).

#include "UserTracker.h"

#include <algorithm>
#include <cmath>

namespace {
// A user's cell may hold only weak foreground (where it continues the user's surface).
float surfaceDepth(const Cell& cell) { return cell.count ? cell.mean() : cell.weakMean(); }
}  // namespace

// Uncovered room well behind a thing of `pixels` pixels at `meanDepth` covering cells x0..x1,
// y0..y1, within a person's reach of it: the thing stood in front of that room until now.
bool UserTracker::uncoversRoom(int x0, int y0, int x1, int y1, float meanDepth, int pixels) const {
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
float UserTracker::oldPlaceDepth(int cell, const uint16_t* depth) const {
    const int columns = segmenter_.columns(), cellSize = segmenter_.cellSize();
    const int cx = (cell % columns) * cellSize, cy = (cell / columns) * cellSize;
    int count = 0;
    float sum = 0.0f;
    for (int y = cy; y < std::min(height_, cy + cellSize); ++y) {
        for (int x = cx; x < std::min(width_, cx + cellSize); ++x) {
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
bool UserTracker::recedesLikeAFloor(int cell, float depthMm) const {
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
float UserTracker::backgroundCellDepth(int cell) const {
    const int columns = segmenter_.columns(), cellSize = segmenter_.cellSize();
    const int cx = (cell % columns) * cellSize, cy = (cell / columns) * cellSize;
    int count = 0;
    float sum = 0.0f;
    for (int y = cy; y < std::min(height_, cy + cellSize); ++y)
        for (int x = cx; x < std::min(width_, cx + cellSize); ++x) {
            const float bg = background_.background(y * width_ + x);
            if (bg > 0.0f) sum += bg, ++count;
        }
    return count * 4 >= cellSize * cellSize ? sum / count : 0.0f;
}

// Whether what growIntoOldPlace found (the user, its merged pieces and the old place, marked in
// trialCells_) has a body's shape: no larger than a body, and ending within a person's reach of
// the piece that moved. A stretch of wall, floor or table at the piece's depth goes on past
// that reach (`cut` cells at the edge of the reach would have been taken too).
bool UserTracker::hasBodyShape(const std::vector<float>& cellDepth, int cut) const {
    const int cellSize = segmenter_.cellSize();
    float area = 0.0f;
    int count = 0;
    for (int i = 0; i < static_cast<int>(trialCells_.size()); ++i) {
        if (!trialCells_[i]) continue;
        const float side = pixelSizeMm(cellDepth[i], width_, settings_.horizontalFov) * cellSize * 0.001f;
        area += side * side;
        ++count;
    }
    return area <= settings_.maxBodyAreaSquareMetres && cut * 20 <= count;
}

// A new user beside room that was just uncovered (readings behind the background) is something
// that was part of the background and has begun to move: the cells around it that still match
// the background at its depth are the rest of it. When what is found has a body's shape, those
// cells join the user and their background is forgotten (the room behind is learnt when it
// shows); otherwise nothing changes.
bool UserTracker::growIntoOldPlace(uint16_t id, const uint16_t* depth) {
    const std::vector<Cell>& cells = segmenter_.cells();
    const std::vector<uint8_t>& mixed = segmenter_.mixed();
    const int columns = segmenter_.columns(), rows = segmenter_.rows(), cellSize = segmenter_.cellSize();
    int x0 = columns, y0 = rows, x1 = -1, y1 = -1, pixels = 0;
    double depthSum = 0.0;
    for (int i = 0; i < static_cast<int>(cellLabel_.size()); ++i) {
        if (cellLabel_[i] != id) continue;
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

    // Grown first on trial: 1 marks the user's cells and other new pieces of the same thing
    // (a leg apart from the body), 2 the old place found, 3 outline cells at its edge (their
    // background is forgotten where it lies at the user's depth; they stay unlabelled cells).
    trialCells_.assign(cells.size(), 0);
    trialPieces_.clear();
    queue_.clear();
    for (int i = 0; i < static_cast<int>(cellLabel_.size()); ++i)
        if (cellLabel_[i] == id) queue_.push_back(i), trialCells_[i] = 1, oldPlaceDepth_[i] = surfaceDepth(cells[i]);
    bool grew = false;
    int cut = 0;
    for (size_t head = 0; head < queue_.size(); ++head) {
        const int i = queue_[head];
        const int x = i % columns, y = i / columns;
        const float here = oldPlaceDepth_[i];
        const int neighbours[4] = {x > 0 ? i - 1 : -1, x + 1 < columns ? i + 1 : -1, y > 0 ? i - columns : -1,
                                   y + 1 < rows ? i + columns : -1};
        for (int n : neighbours) {
            if (n < 0 || trialCells_[n]) continue;
            const int nx = n % columns, ny = n / columns;
            const bool inReach = nx >= rx0 && nx <= rx1 && ny >= ry0 && ny <= ry1;
            const uint16_t other = cellLabel_[n];
            if (inReach && other && other != id && users_[other].fresh && cells[n].count &&
                std::fabs(cells[n].mean() - here) <= segmenter_.continuity(cells[n].mean(), here)) {
                for (int c = 0; c < static_cast<int>(cellLabel_.size()); ++c)
                    if (cellLabel_[c] == other)
                        trialCells_[c] = 1, oldPlaceDepth_[c] = surfaceDepth(cells[c]), queue_.push_back(c);
                trialPieces_.push_back(other);
                grew = true;
                continue;
            }
            if (other) continue;
            if (!inReach) {
                if (mixed[n] || cells[n].count) continue;
            } else if (mixed[n]) {
                // The outline, half them and half the room behind: its pixels at their depth
                // are theirs, but it leads nowhere.
                trialCells_[n] = 3;
                oldPlaceDepth_[n] = here;
                continue;
            } else if (cells[n].count) {
                // Another part of them that moved, too small to be anyone on its own.
                if (std::fabs(cells[n].mean() - here) > segmenter_.continuity(cells[n].mean(), here)) continue;
                trialCells_[n] = 2;
                oldPlaceDepth_[n] = cells[n].mean();
                queue_.push_back(n);
                grew = true;
                continue;
            }
            // Continuous with the cell it grows from, and within a body's depth of the user:
            // not along the floor into the room.
            const float there = oldPlaceDepth(n, depth);
            if (there <= 0.0f || std::fabs(there - here) > segmenter_.continuity(there, here) ||
                std::fabs(there - meanDepth) > 2.0f * segmenter_.continuity(meanDepth, meanDepth))
                continue;
            if (!inReach) {
                ++cut;
                continue;
            }
            trialCells_[n] = 2;
            oldPlaceDepth_[n] = there;
            queue_.push_back(n);
            grew = true;
        }
    }
    if (!grew || !hasBodyShape(oldPlaceDepth_, cut)) return false;
    takeOldPlace(id);
    return true;
}

// Makes the trial growth real: the pieces and the old place become the user's, and the
// background of the old place is forgotten: every pixel whose background lies at their depth,
// read this frame or not (a lost reading would otherwise leave a hole of them in the room).
void UserTracker::takeOldPlace(uint16_t id) {
    const int columns = segmenter_.columns(), cellSize = segmenter_.cellSize();
    for (uint16_t piece : trialPieces_) {
        users_[piece] = User();
        newIds_.erase(std::remove(newIds_.begin(), newIds_.end(), piece), newIds_.end());
    }
    for (int n = 0; n < static_cast<int>(trialCells_.size()); ++n) {
        if (!trialCells_[n]) continue;
        if (trialCells_[n] != 3) cellLabel_[n] = id;
        if (trialCells_[n] == 1) continue;
        const float there = oldPlaceDepth_[n];
        if (trialCells_[n] == 2) previousCellDepth_[n] = there;
        const int cx = (n % columns) * cellSize, cy = (n / columns) * cellSize;
        for (int py = cy; py < std::min(height_, cy + cellSize); ++py) {
            for (int px = cx; px < std::min(width_, cx + cellSize); ++px) {
                const int p = py * width_ + px;
                const float bg = background_.background(p);
                if (bg > 0.0f && std::fabs(bg - there) <= segmenter_.continuity(there, there)) background_.forget(p);
            }
        }
    }
}

// People in the picture when the background was learnt are part of it. Those whose shape gives
// them away are taken out of it at once: their background is forgotten and their readings are
// foreground, so they become users whole this frame, moving or not. The room behind them is
// taken, row by row, from the background beside them: a wall or a floor goes on behind a body.
void UserTracker::takePeopleFoundByShape(const uint16_t* depth) {
    const int people = personFinder_.find(depth, width_, height_, segmenter_.cellSize(), oldPlaceDepth_, foundPerson_);
    if (!people) return;
    // Each person found is a user from this frame: their cells seed it as last frame's cells
    // would, so people who touch (one surface, several heads) are grown apart, not merged.
    for (int person = 1; person <= people; ++person) {
        const int id = takeFreeId();
        if (!id) break;
        for (size_t c = 0; c < foundPerson_.size(); ++c) {
            if (foundPerson_[c] != person) continue;
            cellLabel_[c] = static_cast<uint16_t>(id);
            previousCellDepth_[c] = oldPlaceDepth_[c];
        }
    }
    const int columns = segmenter_.columns(), cellSize = segmenter_.cellSize();
    auto personAt = [&](int x, int y) { return oldPlaceDepth_[(y / cellSize) * columns + x / cellSize]; };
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
            if (depth[p] && std::fabs(depth[p] - there) <= near) foreground_[p] = 2;
        }
    }
}

// The room's depth at column x of row y, between the room's pixels at columns left and right
// (-1 or width: none), when it lies beyond `beyond`; else 0.
uint16_t UserTracker::roomBehind(int y, int left, int right, int x, float beyond) const {
    const float a = left >= 0 ? background_.background(y * width_ + left) : 0.0f;
    const float b = right < width_ ? background_.background(y * width_ + right) : 0.0f;
    float room = 0.0f;
    if (a > 0.0f && b > 0.0f)
        room = a + (b - a) * (x - left) / static_cast<float>(right - left);
    else
        room = std::max(a, b);
    return room > beyond ? static_cast<uint16_t>(std::min(room, 65535.0f)) : 0;
}
