#include "UserTracker.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace tracker {

namespace {
constexpr int maxSide = 8192;  // larger frames are refused: no sensor delivers them
}

UserTracker::UserTracker(const TrackerSettings& settings)
    : settings_(settings),
      background_(settings_),
      segmenter_(settings_),
      peopleAtStart_(settings_, segmenter_, background_),
      oldPlace_(settings_, segmenter_, background_),
      touchingPeople_(settings_, segmenter_),
      labels_(segmenter_) {
    events_.reserve(2 * (maxUsers + 1));
    newIds_.reserve(maxUsers + 1);
}

void UserTracker::setFieldOfView(double horizontal, double vertical) {
    if (horizontal > 0.0 && horizontal < 3.1 && vertical > 0.0 && vertical < 3.1) {
        settings_.horizontalFov = horizontal;
        settings_.verticalFov = vertical;
    }
}

size_t UserTracker::memoryBytes() const {
    return background_.memoryBytes() + segmenter_.memoryBytes() + foreground_.capacity() + labels_.memoryBytes() +
           protection_.memoryBytes() + peopleAtStart_.memoryBytes() + oldPlace_.memoryBytes() +
           touchingPeople_.memoryBytes() + cellLabel_.capacity() * sizeof(uint16_t) +
           previousCellLabel_.capacity() * sizeof(uint16_t) + previousCellDepth_.capacity() * sizeof(float) +
           queue_.capacity() * sizeof(int) + blobUser_.capacity() * sizeof(uint16_t) + blobSeeded_.capacity() +
           shares_.capacity() * sizeof(Share) + events_.capacity() * sizeof(UserEvent) +
           newIds_.capacity() * sizeof(uint16_t);
}

void UserTracker::reset() {
    events_.clear();
    for (int id = 1; id <= maxUsers; ++id) {
        if (users_[id].active) events_.push_back({UserEvent::LostUser, static_cast<uint16_t>(id)});
        users_[id] = User();
    }
    const int w = width_, h = height_;
    width_ = height_ = 0;
    if (w > 0) resize(w, h);
}

void UserTracker::resize(int width, int height) {
    width_ = width;
    height_ = height;
    const size_t pixels = static_cast<size_t>(width) * height;
    background_.reset(width, height);
    segmenter_.reset(width, height);
    foreground_.assign(pixels, 0);
    labels_.resize(width, height);
    const size_t cells = segmenter_.cells().size();
    protection_.resize(width, height, segmenter_.grid());
    peopleAtStart_.resize(width, height);
    oldPlace_.resize(width, height);
    touchingPeople_.resize(width, height);
    cellLabel_.assign(cells, 0);
    previousCellLabel_.assign(cells, 0);
    previousCellDepth_.assign(cells, 0.0f);
    queue_.clear();
    queue_.reserve(cells);
    blobUser_.reserve(cells);
    blobSeeded_.reserve(cells);
    shares_.reserve(cells);
}

void UserTracker::process(const uint16_t* depth, int width, int height) {
    if (!depth || width <= 0 || height <= 0 || width > maxSide || height > maxSide) {
        events_.clear();
        return;
    }
    if (width != width_ || height != height_) {
        reset();  // reports the users of the old size lost
        resize(width, height);
    } else {
        events_.clear();
    }
    newIds_.clear();
    for (User& u : users_) u.fresh = false;

    background_.classify(depth, protection_.pixels(), foreground_.data());
    if (background_.warmingUp()) {
        labels_.clear();
        return;
    }
    if (background_.justLearnt()) takePeopleFoundByShape(depth);
    segmenter_.segment(depth, foreground_.data());
    assignBlobs();
    bool changed = false;
    const std::vector<uint16_t> fresh = newIds_;
    for (uint16_t id : fresh) {
        if (!users_[id].active) continue;
        // What shows where someone was taken from the background (the chair they sat on) makes
        // nobody new: off every user it is room once it holds still, and someone who is there
        // moves. (Those found by shape this frame lie there too: they are taken at once.)
        const bool tooSmall = !background_.justLearnt() && leaveWhereSomeoneWas(id);
        changed |= !background_.justLearnt();
        const bool grew = !tooSmall && growIntoOldPlace(id, depth);
        // A piece that is not part of something from the first background: nobody yet.
        if (!grew && (users_[id].provisional || tooSmall)) {
            dropFresh(id);
            changed = true;
        }
    }
    if (changed) updateOutlines();
    shareTouchingPeople(depth);
    labels_.spread(depth, foreground_.data(), cellLabel_);
    updateUsers(depth);
    protection_.update(segmenter_.grid(), cellLabel_, previousCellDepth_, segmenter_.cells());
}

void UserTracker::mirror() {
    if (width_ <= 0) return;
    background_.mirror(width_, height_);
    auto flipRows = [](auto& values, int width, int height) {
        for (int y = 0; y < height; ++y)
            std::reverse(values.begin() + static_cast<size_t>(y) * width,
                         values.begin() + static_cast<size_t>(y + 1) * width);
    };
    labels_.mirror();
    protection_.mirror();
    flipRows(foreground_, width_, height_);
    const int columns = segmenter_.columns(), rows = segmenter_.rows();
    flipRows(cellLabel_, columns, rows);
    flipRows(previousCellLabel_, columns, rows);
    flipRows(previousCellDepth_, columns, rows);
    for (User& u : users_) {
        if (!u.active) continue;
        u.com.x = static_cast<float>(width_ - 1) - u.com.x;
        u.smooth.x = static_cast<float>(width_ - 1) - u.smooth.x;
        u.anchor.x = static_cast<float>(width_ - 1) - u.anchor.x;
        if (u.maxX >= 0) {
            const int minX = columns - 1 - u.maxX;
            u.maxX = columns - 1 - u.minX;
            u.minX = minX;
        }
    }
}

// Something rigid joins the background whole: its pixels now, and for a while the readings at
// its depth where it had none this frame.
void UserTracker::release(uint16_t id, const uint16_t* depth) {
    labels_.take(id, [&](int i) { background_.absorb(i, depth[i]); });
    const int columns = segmenter_.columns(), rows = segmenter_.rows();
    const std::vector<Cell>& cells = segmenter_.cells();
    for (int i = 0; i < static_cast<int>(cellLabel_.size()); ++i) {
        if (cellLabel_[i] != id) continue;
        const float mean = cells[i].count ? cells[i].mean() : previousCellDepth_[i];
        const uint16_t at = static_cast<uint16_t>(std::clamp(mean, 0.0f, 65535.0f));
        const int x = i % columns, y = i / columns;
        for (int ny = std::max(0, y - 1); ny <= std::min(rows - 1, y + 1); ++ny) {
            for (int nx = std::max(0, x - 1); nx <= std::min(columns - 1, x + 1); ++nx) {
                const CellBounds b = segmenter_.grid().bounds(ny * columns + nx);
                for (int py = b.y0; py < b.y1; ++py)
                    for (int px = b.x0; px < b.x1; ++px)
                        background_.adopt(py * width_ + px, at, settings_.releaseAdoptFrames);
            }
        }
    }
    for (uint16_t& label : cellLabel_)
        if (label == id) label = 0;
}

// Gives every blob its user: inherited from the previous frame, rejoined, new, or none.
void UserTracker::assignBlobs() {
    previousCellLabel_.swap(cellLabel_);
    std::fill(cellLabel_.begin(), cellLabel_.end(), 0);
    spreadSeeds();
    const std::vector<Cell>& cells = segmenter_.cells();
    for (size_t i = 0; i < cells.size(); ++i) previousCellDepth_[i] = cells[i].mean();
    mergeSmallShares();
    settleUnseededBlobs();
    growIntoWeakCells();
    updateOutlines();
}

// Users spread into neighbouring cells of weak foreground that continue their surface: the
// feet on the floor, a back against the wall.
void UserTracker::growIntoWeakCells() {
    const std::vector<Cell>& cells = segmenter_.cells();
    const std::vector<uint8_t>& mixed = segmenter_.mixed();
    queue_.clear();
    for (int i = 0; i < static_cast<int>(cellLabel_.size()); ++i)
        if (cellLabel_[i]) queue_.push_back(i);
    segmenter_.grid().flood(queue_, [&](int c, int n) {
        if (cellLabel_[n] || cells[n].count || mixed[n] || !cells[n].weakCount) return false;
        const float depth = cells[c].count ? cells[c].mean() : cells[c].weakMean();
        const float other = cells[n].weakMean();
        if (std::fabs(other - depth) > segmenter_.continuity(depth, other)) return false;
        cellLabel_[n] = cellLabel_[c];
        return true;
    });
}

// Cell bounding box of every user in this frame, for telling next frame whom a blob touches.
void UserTracker::updateOutlines() {
    for (User& u : users_) u.minX = u.minY = INT32_MAX, u.maxX = u.maxY = -1;
    const int columns = segmenter_.columns();
    for (size_t i = 0; i < cellLabel_.size(); ++i) {
        const uint16_t id = cellLabel_[i];
        if (!id) continue;
        User& u = users_[id];
        const int x = static_cast<int>(i) % columns, y = static_cast<int>(i) / columns;
        u.minX = std::min(u.minX, x);
        u.maxX = std::max(u.maxX, x);
        u.minY = std::min(u.minY, y);
        u.maxY = std::max(u.maxY, y);
    }
}

// A user holding only a small share of a body hands it to the body's main user: such shares
// come from a label that slipped across an edge, not from a second person.
void UserTracker::mergeSmallShares() {
    const std::vector<int>& blobOfCell = segmenter_.blobOfCell();
    const std::vector<Cell>& cells = segmenter_.cells();
    const std::vector<Blob>& blobs = segmenter_.blobs();
    shares_.clear();
    for (size_t i = 0; i < cellLabel_.size(); ++i)
        if (cellLabel_[i])
            shares_.push_back({blobOfCell[i], cellLabel_[i], cells[i].count, static_cast<double>(cells[i].depthSum)});
    if (shares_.empty()) return;
    std::sort(shares_.begin(), shares_.end(),
              [](const Share& a, const Share& b) { return a.blob != b.blob ? a.blob < b.blob : a.user < b.user; });
    // Sum the pixels of each (blob, user) pair into its first entry.
    size_t out = 0;
    for (size_t i = 1; i < shares_.size(); ++i) {
        if (shares_[i].blob == shares_[out].blob && shares_[i].user == shares_[out].user) {
            shares_[out].pixels += shares_[i].pixels;
            shares_[out].depthSum += shares_[i].depthSum;
        } else {
            shares_[++out] = shares_[i];
        }
    }
    shares_.resize(out + 1);
    bool anyMerged = false;
    blobUser_.assign(blobs.size(), 0);
    for (size_t begin = 0; begin < shares_.size();) {
        size_t end = begin;
        const Share* main = &shares_[begin];
        while (end < shares_.size() && shares_[end].blob == shares_[begin].blob) {
            if (shares_[end].pixels > main->pixels) main = &shares_[end];
            ++end;
        }
        if (end - begin > 1) {
            const Blob& blob = blobs[main->blob];
            const float side = pixelSizeMm(blob.meanDepth(), width_, settings_.horizontalFov) * 0.001f;
            for (size_t i = begin; i < end; ++i) {
                const Share& share = shares_[i];
                if (&share == main) continue;
                // A share goes to the main user when it is small and tiny, or when it lies at
                // the main user's depth rather than its own user's (a label that crept across):
                // off its own user's depth by more than the noise. Two people at one depth
                // (shoulder to shoulder) keep their shares.
                const float depth = static_cast<float>(share.depthSum / share.pixels);
                const bool tiny = share.pixels * side * side < settings_.minUserAreaSquareMetres * 0.25f &&
                                  share.pixels * 10 < blob.pixels * 3;
                const float offOwn = std::fabs(depth - users_[share.user].com.z);
                const bool closerToMain = std::fabs(depth - users_[main->user].com.z) < offOwn &&
                                          offOwn > 0.5f * segmenter_.continuity(depth, depth);
                const bool small = tiny || closerToMain;
                if (small) {
                    shares_[i].pixels = -1;  // marks "hand over"
                    blobUser_[main->blob] = main->user;
                    anyMerged = true;
                }
            }
        }
        begin = end;
    }
    if (!anyMerged) return;
    for (size_t i = 0; i < cellLabel_.size(); ++i) {
        const uint16_t id = cellLabel_[i];
        if (!id) continue;
        const int b = blobOfCell[i];
        const Share key{b, id, 0, 0.0};
        const auto it = std::lower_bound(shares_.begin(), shares_.end(), key, [](const Share& a, const Share& k) {
            return a.blob != k.blob ? a.blob < k.blob : a.user < k.user;
        });
        if (it != shares_.end() && it->blob == b && it->user == id && it->pixels < 0) cellLabel_[i] = blobUser_[b];
    }
}

// Cells that a user held in the previous frame keep its id; each user then grows through its
// blobs cell by cell, so a blob shared by two users is split where their growth fronts meet.
void UserTracker::spreadSeeds() {
    const std::vector<int>& blobOfCell = segmenter_.blobOfCell();
    const std::vector<Cell>& cells = segmenter_.cells();
    queue_.clear();
    for (int i = 0; i < static_cast<int>(blobOfCell.size()); ++i) {
        const uint16_t id = previousCellLabel_[i];
        if (blobOfCell[i] < 0 || !id || !users_[id].active) continue;
        // Only a body at about the same depth inherits: not someone appearing behind where a
        // user stood a frame ago.
        const float depth = cells[i].mean(), before = previousCellDepth_[i];
        if (std::fabs(depth - before) > 1.0f * segmenter_.continuity(depth, before)) continue;
        cellLabel_[i] = id;
        queue_.push_back(i);
    }
    // First across smooth surfaces only, so that where two users touch (a hand on a shoulder)
    // each keeps their own side; then into whatever is left of the blob.
    for (const float share : {0.35f, 1.0f}) {
        if (share == 1.0f) {
            queue_.clear();
            for (int i = 0; i < static_cast<int>(cellLabel_.size()); ++i)
                if (cellLabel_[i]) queue_.push_back(i);
        }
        segmenter_.grid().flood(queue_, [&](int c, int n) {
            if (cellLabel_[n] || blobOfCell[n] != blobOfCell[c]) return false;
            const float depth = cells[c].mean(), other = cells[n].mean();
            if (std::fabs(other - depth) > share * segmenter_.continuity(depth, other)) return false;
            cellLabel_[n] = cellLabel_[c];
            return true;
        });
    }
}

float UserTracker::realArea(const Blob& blob) const {
    const float side = pixelSizeMm(blob.meanDepth(), width_, settings_.horizontalFov) * 0.001f;
    return blob.pixels * side * side;
}

Point3f UserTracker::blobCentre(const Blob& blob) const {
    const float cell = static_cast<float>(segmenter_.cellSize());
    Point3f p;
    p.x = static_cast<float>((blob.cellXSum / blob.cells + 0.5) * cell);
    p.y = static_cast<float>((blob.cellYSum / blob.cells + 0.5) * cell);
    p.z = blob.meanDepth();
    return p;
}

// Who an unclaimed blob belongs to: a hidden (or mostly hidden) user last seen near it on the
// floor plan (someone coming out from behind another), else a visible user whose outline it touches at about the
// same depth (an arm or a leg split off). 0 if nobody.
int UserTracker::rejoinCandidate(const Blob& blob) const {
    const Point3f centre =
        projectiveToRealWorld(blobCentre(blob), width_, height_, settings_.horizontalFov, settings_.verticalFov);
    const float depth = blob.meanDepth();
    const float touching = segmenter_.continuity(depth, depth) * 2.0f;
    // Bounding boxes this close touch: a limb may be cut off by something thinner in front.
    const int margin = static_cast<int>(settings_.touchingGapMm /
                                        (pixelSizeMm(depth, width_, settings_.horizontalFov) * segmenter_.cellSize())) +
                       1;
    int hidden = 0, visible = 0;
    float hiddenDistance = settings_.rejoinDistanceMm, visibleDistance = touching;
    for (int id = 1; id <= maxUsers; ++id) {
        const User& u = users_[id];
        if (!u.active || u.fresh) continue;
        if (u.missing > 0 || u.pixels * 2 < u.usualPixels) {
            const Point3f c =
                projectiveToRealWorld(u.com, width_, height_, settings_.horizontalFov, settings_.verticalFov);
            const float distance = std::hypot(c.x - centre.x, c.z - centre.z);
            if (distance < hiddenDistance) hiddenDistance = distance, hidden = id;
            continue;
        }
        const bool touches = blob.minX <= u.maxX + margin && blob.maxX + margin >= u.minX &&
                             blob.minY <= u.maxY + margin && blob.maxY + margin >= u.minY;
        const float difference = std::fabs(u.com.z - depth);
        if (touches && difference < visibleDistance) visibleDistance = difference, visible = id;
    }
    return hidden ? hidden : visible;
}

int UserTracker::takeFreeId() {
    for (int id = 1; id <= maxUsers; ++id) {
        if (!users_[id].active) {
            users_[id] = User();
            users_[id].active = true;
            users_[id].fresh = true;
            newIds_.push_back(static_cast<uint16_t>(id));
            return id;
        }
    }
    return 0;
}

// Blobs without inherited cells: an old user's, a new one, or dropped when small.
// Inherited blobs that shrank below a quarter of the minimum are dropped too (stray bits).
void UserTracker::settleUnseededBlobs() {
    const std::vector<Blob>& blobs = segmenter_.blobs();
    const std::vector<int>& blobOfCell = segmenter_.blobOfCell();
    blobUser_.assign(blobs.size(), 0);
    std::vector<uint8_t>& seeded = blobSeeded_;
    seeded.assign(blobs.size(), 0);
    for (size_t i = 0; i < cellLabel_.size(); ++i)
        if (cellLabel_[i]) seeded[blobOfCell[i]] = 1;

    const float minArea = settings_.minUserAreaSquareMetres;
    for (size_t b = 0; b < blobs.size(); ++b) {
        const float area = realArea(blobs[b]);
        if (seeded[b]) {
            if (area < minArea * 0.25f) blobUser_[b] = UINT16_MAX;  // marks "clear its cells"
            continue;
        }
        // A piece (a head above an arm that crosses the neck) may rejoin its user; only a
        // whole body makes a new one.
        if (area < minArea * 0.25f) continue;
        int id = rejoinCandidate(blobs[b]);
        // Too small for a whole body, but beside room it has just uncovered: the first part of
        // someone there from the start to move (a leg, a shoulder). Kept only if it finds the
        // rest of its old place.
        const Blob& blob = blobs[b];
        const bool firstMove =
            !id && area < minArea &&
            oldPlace_.uncoversRoom(blob.minX, blob.minY, blob.maxX, blob.maxY, blob.meanDepth(), blob.pixels);
        if (!id && (area >= minArea || firstMove)) id = takeFreeId();
        if (firstMove && id) users_[id].provisional = true;
        blobUser_[b] = static_cast<uint16_t>(id);
    }
    for (size_t i = 0; i < cellLabel_.size(); ++i) {
        const int b = blobOfCell[i];
        if (b < 0 || !blobUser_[b]) continue;
        cellLabel_[i] = blobUser_[b] == UINT16_MAX ? 0 : blobUser_[b];
    }
}

void UserTracker::updateUsers(const uint16_t* depth) {
    for (int id = 1; id <= maxUsers; ++id) {
        User& u = users_[id];
        if (!u.active) continue;
        ++u.age;
        u.pixels = labels_.count(id);
        // Slowly forgetting peak size: tells a partly hidden user from a small one.
        u.usualPixels = std::max(static_cast<float>(u.pixels), u.usualPixels * 0.98f);
        if (u.pixels > 0) {
            u.missing = 0;
            u.com.x = static_cast<float>(labels_.sumX(id) / u.pixels);
            u.com.y = static_cast<float>(labels_.sumY(id) / u.pixels);
            u.com.z = static_cast<float>(labels_.sumZ(id) / u.pixels);
            if (!u.hasSmooth) {
                u.hasSmooth = true;
                u.smooth = u.anchor = u.com;
                continue;
            }
            // Smoothed against the flicker of single pixels and of patches hopping between
            // disparity levels (an eighth of the way a frame, about a quarter of a second to
            // settle); a person's sway is slower, and the centre of something that has just
            // stopped settles before its stillness is counted.
            u.smooth.x += 0.12f * (u.com.x - u.smooth.x);
            u.smooth.y += 0.12f * (u.com.y - u.smooth.y);
            u.smooth.z += 0.12f * (u.com.z - u.smooth.z);
            const float size = pixelSizeMm(u.smooth.z, width_, settings_.horizontalFov);
            // Height and depth count less: people sway sideways and back and forth, while the
            // mean height of a thing standing on the floor and the mean depth of a small or far
            // thing jitter with the readings lost at its edges.
            const float dx = (u.smooth.x - u.anchor.x) * size, dy = 0.5f * (u.smooth.y - u.anchor.y) * size;
            const float dz = 0.3f * (u.smooth.z - u.anchor.z);
            if (dx * dx + dy * dy + dz * dz > settings_.stillMotionMm * settings_.stillMotionMm) {
                u.anchor = u.smooth;
                u.stillFrames = 0;
                continue;
            }
            // Too small for a person and not a person partly hidden (the feet-sized spot where
            // someone stood from the start): let go sooner.
            const float area = u.pixels * size * size * 1e-6f;
            const bool remnant = area < settings_.minUserAreaSquareMetres && u.pixels * 2 >= u.usualPixels;
            if (++u.stillFrames >= (remnant ? settings_.releaseStillFrames / 3 : settings_.releaseStillFrames)) {
                release(static_cast<uint16_t>(id), depth);
                u = User();
                events_.push_back({UserEvent::LostUser, static_cast<uint16_t>(id)});
            }
        } else if (u.fresh) {
            // A new blob that lost all its pixels to a mixed-cell decision: never reported.
            u = User();
            newIds_.erase(std::remove(newIds_.begin(), newIds_.end(), id), newIds_.end());
        } else if (++u.missing >= settings_.lostAfterFrames) {
            u = User();
            events_.push_back({UserEvent::LostUser, static_cast<uint16_t>(id)});
        }
    }
    for (uint16_t id : newIds_) events_.push_back({UserEvent::NewUser, id});
}

std::vector<uint16_t> UserTracker::users() const {
    std::vector<uint16_t> ids;
    for (int id = 1; id <= maxUsers; ++id)
        if (users_[id].active) ids.push_back(static_cast<uint16_t>(id));
    return ids;
}

int UserTracker::userCount() const {
    int n = 0;
    for (int id = 1; id <= maxUsers; ++id) n += users_[id].active;
    return n;
}

bool UserTracker::hasUser(uint16_t id) const { return id >= 1 && id <= maxUsers && users_[id].active; }

int UserTracker::pixelCount(uint16_t id) const { return hasUser(id) ? users_[id].pixels : 0; }

bool UserTracker::centreOfMass(uint16_t id, Point3f& projective) const {
    if (!hasUser(id)) return false;
    projective = users_[id].com;
    return true;
}

bool UserTracker::centreOfMassRealWorld(uint16_t id, Point3f& realWorld) const {
    Point3f p;
    if (!centreOfMass(id, p)) return false;
    realWorld = projectiveToRealWorld(p, width_, height_, settings_.horizontalFov, settings_.verticalFov);
    return true;
}

void UserTracker::dropFresh(uint16_t id) {
    for (uint16_t& label : cellLabel_)
        if (label == id) label = 0;
    users_[id] = User();
    newIds_.erase(std::remove(newIds_.begin(), newIds_.end(), id), newIds_.end());
}

// Leaves out of a new user the cells whose readings lie mostly where the background was
// forgotten (someone was taken from it) and the room has not shown since. True when it held
// such cells and what is left is too small for a body.
bool UserTracker::leaveWhereSomeoneWas(uint16_t id) {
    const std::vector<Cell>& cells = segmenter_.cells();
    float area = 0.0f;
    bool left = false;
    for (int c = 0; c < static_cast<int>(cellLabel_.size()); ++c) {
        if (cellLabel_[c] != id) continue;
        const CellBounds b = segmenter_.grid().bounds(c);
        int readings = 0, forgotten = 0;
        for (int py = b.y0; py < b.y1; ++py)
            for (int px = b.x0; px < b.x1; ++px) {
                const int p = py * width_ + px;
                if (foreground_[p] != 2) continue;
                ++readings;
                forgotten += background_.forgotten(p);
            }
        if (forgotten * 2 > readings) {
            cellLabel_[c] = 0;
            left = true;
            continue;
        }
        if (!cells[c].count) continue;
        const float side = pixelSizeMm(cells[c].mean(), width_, settings_.horizontalFov) * 0.001f;
        area += cells[c].count * side * side;
    }
    return left && area < settings_.minUserAreaSquareMetres;
}

// A new user beside room it has just uncovered takes the rest of its old place, when that has
// a body's shape.
bool UserTracker::growIntoOldPlace(uint16_t id, const uint16_t* depth) {
    if (!oldPlace_.find(id, depth, cellLabel_, newIds_)) return false;
    for (uint16_t piece : oldPlace_.pieces()) {
        users_[piece] = User();
        newIds_.erase(std::remove(newIds_.begin(), newIds_.end(), piece), newIds_.end());
    }
    oldPlace_.take(id, cellLabel_, previousCellDepth_);
    return true;
}

}  // namespace tracker
