#pragma once
// One frame as the wrapper hands it over: its maps, the tracker's users in it with each user's
// mask and results, the user events that came with it, and when it went through each step.
// Three circulate: the capture thread's, the published one (swapped with it under the lock) and
// the shown one, whose maps are the wrapper's public buffers.

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "CameraConnection.h"
#include "UserResults.h"
#include "ofxCvGrayscaleImage.h"

class ofxCvContourFinder;

namespace ofxdepthcamera {

// The way of a frame from the camera to the main thread, on the steady clock. arrived: the depth
// node said it had the frame (for a recording: OpenNI's wait returned); woke: the capture thread
// started on it; updated: the nodes were up to date, the tracker having run in between; captured:
// its maps, masks and outlines were ready; published: handed over under the lock; taken: update()
// copied it in.
struct FrameTimes {
    std::chrono::steady_clock::time_point arrived, woke, updated, captured, published, taken;
};

// A user event of the camera, applied with the frame it came in.
struct UserEvent {
    uint32_t id;
    bool isNew;
};

// One user of the frame: the mask (255 where the user is) and what was found in it.
struct CapturedUser {
    UserResult result;
    std::unique_ptr<ofxCvGrayscaleImage> mask;
};

class CameraFrame {
public:
    CameraFrame();  // every map allocated once, all 0

    // Capture thread: the frame the connection's nodes hold, out of OpenNI's buffers into this
    // one's, with the grey picture (linear), the user map and every user's mask and results.
    void capture(CameraConnection& camera, bool trackUsers, ofxCvContourFinder& finder);
    // Maps, users and times change places; events stay.
    void swapWith(CameraFrame& other);
    // The maps of `other`, copied into this frame's own.
    void copyMapsFrom(const CameraFrame& other);
    void clearMaps();
    // The masks kept for reuse go, with the results.
    void forgetUsers() { users.clear(); }
    // The user with `id` in this frame, or null.
    const CapturedUser* userWithId(uint32_t id) const;

    std::unique_ptr<unsigned short[]> depth;  // millimetres, 0 = no reading
    std::unique_ptr<unsigned char[]> color;   // R G B; black without a colour stream
    std::unique_ptr<unsigned char[]> gray;
    std::unique_ptr<unsigned char[]> userMap;  // 0 = nobody (or no reading), else the user's id
    std::unique_ptr<unsigned short[]> labels;  // the tracker's labels, 0 = nobody
    std::vector<uint32_t> userIds;             // the users the tracker had in the frame
    std::vector<CapturedUser> users;           // in the order of userIds
    std::vector<UserEvent> events;             // since the previous frame published
    FrameTimes times;
};

}  // namespace ofxdepthcamera
