// The user tracker's use of the person finder: people found by their shape when it starts, and
// people who walked in touching shared out by their heads.
#include "UserTracker.h"

namespace tracker {

// People found by their shape on the first frame after the warm-up are users from this frame:
// their cells seed them as last frame's cells would, so people who touch (one surface, several
// heads) are grown apart, not merged.
void UserTracker::takePeopleFoundByShape(const uint16_t* depth) {
    const int people = peopleAtStart_.find(depth, foreground_.data());
    if (!people) return;
    const std::vector<uint8_t>& personOf = peopleAtStart_.personOfCell();
    for (int person = 1; person <= people; ++person) {
        const int id = takeFreeId();
        if (!id) break;
        users_[id].byShape = true;
        for (size_t c = 0; c < personOf.size(); ++c) {
            if (personOf[c] != person) continue;
            cellLabel_[c] = static_cast<uint16_t>(id);
            previousCellDepth_[c] = peopleAtStart_.depthOfCell()[c];
        }
    }
    peopleAtStart_.takeFromBackground(depth, foreground_.data());
}

// A user found by motion, new, wider and larger than one person (maybe people who came in touching),
// or shared out by heads with a partner that is still there, looked at every few frames.
bool UserTracker::lookForTouchingPeople(const User& user) const {
    if (!user.active || user.byShape || user.age == 0 || user.age >= settings_.touchingLookFrames ||
        user.age % settings_.touchingLookEvery || user.maxX < 0)
        return false;
    if (user.partner && users_[user.partner].active) return true;
    const float pixelMm = pixelSizeMm(user.com.z, width_, settings_.horizontalFov);
    const float area = user.pixels * pixelMm * pixelMm * 1e-6f;
    return area > settings_.touchingAreaSquareMetres &&
           (user.maxX - user.minX + 1) * segmenter_.cellSize() * pixelMm > settings_.touchingWidthMm;
}

// Shares each user that holds several people found by their heads among them (TouchingPeople),
// a user and its partner together. The finder runs only on frames where there is one to look at.
void UserTracker::shareTouchingPeople(const uint16_t* depth) {
    bool looked = false, shared = false;
    std::vector<uint16_t> ids;
    for (int id = 1; id <= maxUsers; ++id) {
        User& u = users_[id];
        if (!lookForTouchingPeople(u)) continue;
        if (!looked) touchingPeople_.find(depth);
        looked = true;
        const uint16_t partner = u.partner && users_[u.partner].active && !users_[u.partner].fresh ? u.partner : 0;
        const size_t people = touchingPeople_.people(static_cast<uint16_t>(id), partner, cellLabel_).size();
        if (people < 2) continue;
        ids.clear();
        for (size_t k = partner ? 2 : 1; k < people; ++k)
            if (const int next = takeFreeId()) ids.push_back(static_cast<uint16_t>(next));
        touchingPeople_.share(static_cast<uint16_t>(id), partner, ids, cellLabel_);
        for (uint16_t next : ids) users_[next].partner = static_cast<uint16_t>(id);
        if (!partner && !ids.empty()) u.partner = ids.front();
        shared = true;
    }
    if (shared) updateOutlines();
}

}  // namespace tracker
