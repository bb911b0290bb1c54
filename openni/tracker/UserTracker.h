#pragma once
// Finds people in a depth stream and follows them: the whole segmentation behind our OpenNI
// user node, with no OpenNI in it.
//
// Per frame: the background model marks the pixels in front of the background; the cell
// segmenter splits them into bodies; bodies inherit the ids of the users they overlapped in the
// previous frame (a body shared by two users is split between them by growing each user's part),
// blobs without an id rejoin a user nearby or a hidden one, or become a new user when big enough;
// finally the cell labels are spread onto the foreground pixels. Ids are 1..255; a new user takes
// the smallest free id. A user unseen for lostAfterFrames frames is lost.
//
// People and things: a user whose centre has not moved for a few seconds is rigid (a chair
// brought in, a door left open, room that someone standing there from the start uncovered) and
// joins the background whole; people sway. A new user that appears beside room that was just
// uncovered is something that stood there from the start and has begun to move: it takes the
// rest of its old place in the background with it (the floor left out). Such a first piece may
// be far smaller than a body (a leg stepping aside); without an old place it is nobody.
//
// People who walk in touching are one blob, so one user: while it is new and wider than a
// person, the person finder shares it out by heads (TouchingPeople).

#include "BackgroundModel.h"
#include "CellSegmenter.h"
#include "OldPlace.h"
#include "PeopleAtStart.h"
#include "PixelLabels.h"
#include "Projection.h"
#include "TouchingPeople.h"
#include "TrackerSettings.h"
#include "UserProtection.h"

#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tracker {

struct UserEvent {
    enum Kind { NewUser, LostUser };
    Kind kind;
    uint16_t id;
};

class UserTracker {
public:
    static constexpr int maxUsers = 255;
    static_assert(maxUsers <= PixelLabels::kMaxId, "every id has its pixel sums");

    explicit UserTracker(const TrackerSettings& settings = TrackerSettings());

    // Processes one depth frame (mm, 0 = no data, row-major, top row first). A frame of another
    // size starts the tracker afresh (every user is lost). Null or empty frames are ignored.
    void process(const uint16_t* depth, int width, int height);

    // Forgets the background and every user (each one reported lost by the next events()).
    void reset();

    // The camera's picture is mirrored (left and right swapped) from the next frame on: the
    // background and every user are mirrored with it, so users keep their ids.
    void mirror();

    // Events of the last process() call, lost users first, then new ones.
    const std::vector<UserEvent>& events() const { return events_; }

    // Label map of the last frame: user id per pixel, 0 = nobody.
    const uint16_t* labels() const { return labels_.data(); }
    int width() const { return width_; }
    int height() const { return height_; }

    // Current users in ascending id order, including those hidden for less than a second.
    std::vector<uint16_t> users() const;
    int userCount() const;
    bool hasUser(uint16_t id) const;
    // Pixels of the user in the last frame (0 while hidden).
    int pixelCount(uint16_t id) const;
    // Centre of mass: mean of the user's pixels as (x pixels, y pixels, depth mm); the last seen
    // one while hidden. False for an unknown id.
    bool centreOfMass(uint16_t id, Point3f& projective) const;
    bool centreOfMassRealWorld(uint16_t id, Point3f& realWorld) const;

    void setFieldOfView(double horizontal, double vertical);
    const TrackerSettings& settings() const { return settings_; }

    // Bytes held by the tracker's own buffers (for checking that long runs do not grow).
    size_t memoryBytes() const;

private:
    struct User {
        bool active = false;
        bool fresh = false;        // created this frame
        bool provisional = false;  // created small this frame; kept only if it grows into its old place
        int missing = 0;           // frames in a row without pixels
        int pixels = 0;
        float usualPixels = 0.0f;                                      // recent peak of pixels
        Point3f com;                                                   // projective
        int minX = INT32_MAX, minY = INT32_MAX, maxX = -1, maxY = -1;  // cells covered last frame
        bool hasSmooth = false;
        Point3f smooth;        // centre of mass, smoothed (projective)
        Point3f anchor;        // the smoothed centre where the user last moved
        int stillFrames = 0;   // frames since then
        int age = 0;           // frames since created
        bool byShape = false;  // found by the person finder when the tracker started
        uint16_t partner = 0;  // a user shared out of this one or it out of, by heads
    };

    void resize(int width, int height);
    void assignBlobs();
    void spreadSeeds();
    void mergeSmallShares();
    void updateOutlines();
    void growIntoWeakCells();
    void settleUnseededBlobs();
    int rejoinCandidate(const Blob& blob) const;
    int takeFreeId();
    float realArea(const Blob& blob) const;
    Point3f blobCentre(const Blob& blob) const;
    void updateUsers(const uint16_t* depth);
    bool growIntoOldPlace(uint16_t id, const uint16_t* depth);
    bool leaveWhereSomeoneWas(uint16_t id);
    void dropFresh(uint16_t id);
    void takePeopleFoundByShape(const uint16_t* depth);
    void shareTouchingPeople(const uint16_t* depth);
    bool lookForTouchingPeople(const User& user) const;
    void release(uint16_t id, const uint16_t* depth);

    TrackerSettings settings_;
    BackgroundModel background_;
    CellSegmenter segmenter_;
    PeopleAtStart peopleAtStart_;
    OldPlace oldPlace_;
    TouchingPeople touchingPeople_;
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> foreground_;
    PixelLabels labels_;
    UserProtection protection_;
    std::vector<uint16_t> cellLabel_;
    std::vector<uint16_t> previousCellLabel_;
    std::vector<float> previousCellDepth_;  // mm, mean foreground depth per cell last frame
    std::vector<int> queue_;
    std::vector<uint16_t> blobUser_;
    std::vector<uint8_t> blobSeeded_;
    struct Share {
        int blob;
        uint16_t user;
        int pixels;
        double depthSum;  // mm
    };
    std::vector<Share> shares_;
    std::array<User, maxUsers + 1> users_{};
    std::vector<UserEvent> events_;
    std::vector<uint16_t> newIds_;
};

}  // namespace tracker
