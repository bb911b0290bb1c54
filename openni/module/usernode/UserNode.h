// The User generator: people found in whatever Depth node the context holds (a real camera, a
// recording or the virtual camera), by the usertracker library.
// Supports: new-user, lost-user, user-exit and user-re-enter events (raised inside UpdateData, so
// inside the wait, on the waiting thread), the label map of all users (user 0) or of one, at the
// depth node's resolution, centres of mass in real-world millimetres, the depth node's new-data
// event. Exit: a user no longer seen anywhere in the picture (gone out, or hidden); re-enter: seen
// again before being lost. The labels follow the depth picture, and a mirror change on the depth
// node mirrors the tracker's background and users with it. Not supported: skeletons, poses, a
// mirror of its own. Runs no thread of its own.
#pragma once

#include <XnCppWrapper.h>
#include <XnModuleCppInterface.h>

#include <memory>
#include <vector>

#include "GeneratorBase.h"
#include "Listeners.h"
#include "NodeExporter.h"
#include "UserTracker.h"

namespace usernode {

class TrackedUserNode : public common::GeneratorBase<xn::ModuleUserGenerator> {
public:
    explicit TrackedUserNode(const xn::DepthGenerator& depth);
    ~TrackedUserNode() override;

    XnBool IsNewDataAvailable(XnUInt64& timestamp) override;
    XnStatus UpdateData() override;
    const void* GetData() override;
    XnUInt32 GetDataSize() override;
    XnUInt64 GetTimestamp() override { return timestamp_; }
    XnUInt32 GetFrameID() override { return frameId_; }

    XnUInt16 GetNumberOfUsers() override;
    XnStatus GetUsers(XnUserID* users, XnUInt16& count) override;
    XnStatus GetCoM(XnUserID user, XnPoint3D& com) override;
    XnStatus GetUserPixels(XnUserID user, XnSceneMetaData* scene) override;
    XnStatus RegisterUserCallbacks(XnModuleUserHandler newUser, XnModuleUserHandler lostUser, void* cookie,
                                   XnCallbackHandle& handle) override;
    void UnregisterUserCallbacks(XnCallbackHandle handle) override;
    XnStatus RegisterToUserExit(XnModuleUserHandler handler, void* cookie, XnCallbackHandle& handle) override {
        return exit_.add(handler, cookie, handle);
    }
    void UnregisterFromUserExit(XnCallbackHandle handle) override { exit_.remove(handle); }
    XnStatus RegisterToUserReEnter(XnModuleUserHandler handler, void* cookie, XnCallbackHandle& handle) override {
        return reEnter_.add(handler, cookie, handle);
    }
    void UnregisterFromUserReEnter(XnCallbackHandle handle) override { reEnter_.remove(handle); }

private:
    void raiseExitAndReEnter();
    void useFrameRate(XnUInt32 fps);

    static void XN_CALLBACK_TYPE onDepthNewData(XnNodeHandle, void* self);
    XnUInt32 depthFrameId();
    // Before the first frame the map is empty at the depth node's current size: sizes it.
    void sizeEmptyMap();
    // The map of every user: the tracker's, or the empty one before the first frame.
    const XnLabel* labels() const;
    void raiseUserEvents();

    xn::DepthGenerator depth_;
    XnCallbackHandle depthNewData_ = nullptr;
    XnDepthMetaData* depthMeta_;  // the depth node's frame description, reused every update
    tracker::UserTracker tracker_;
    XnUInt32 frameId_ = 0;    // depth frame the labels were computed from, 0 before the first
    XnUInt64 timestamp_ = 0;  // of that depth frame
    XnUInt32 fps_ = 0;
    XnUInt32 width_ = 0, height_ = 0;
    bool isNew_ = false;            // the last UpdateData computed a new label map
    bool depthMirrored_ = false;    // the depth node's mirror at the last frame computed
    std::vector<XnLabel> empty_;    // all zeros, before the first frame
    std::vector<XnLabel> oneUser_;  // the map of one user asked for through GetUserPixels
    XnMapMetaData map_{};
    XnOutputMetaData output_{};
    std::vector<bool> exited_ = std::vector<bool>(tracker::UserTracker::maxUsers + 1, false);  // per id
    XnUInt32 trackerFps_ = 30;  // the rate the tracker's frame counts are set for
    // A new-and-lost registration puts one entry under one handle in each of the first two.
    common::UserListeners newUser_, lostUser_, exit_, reEnter_;
};

// The User node kind: one tree per Depth node that could feed it.
extern const common::NodeKind kTrackedUser;
using TrackedUserExporter = common::NodeExporter<kTrackedUser>;

}  // namespace usernode
