/*
 * Finds people in the pictures of a depth node and offers them to OpenNI as numbered labels,
 * centres of mass and events. A wait asks IsNewDataAvailable and then runs UpdateData, which reads
 * the depth frame, brings the tracker into line with its rate, field of view and mirroring, runs
 * it, and raises the events last. The getters answer from what that update left behind, or from an
 * all-zero map before the first frame. The functions at the end list and create such nodes, each
 * tied to one depth node.
 */
#include "UserNode.h"

#include <algorithm>
#include <new>

#include "NodeDescription.h"

namespace usernode {

TrackedUserNode::TrackedUserNode(const xn::DepthGenerator& depth)
    : depth_(depth), depthMeta_(xnAllocateDepthMetaData()) {
    // The user map is ready whenever the depth node has a frame: pass its event on.
    xnRegisterToNewDataAvailable(depth_.GetHandle(), &TrackedUserNode::onDepthNewData, this, &depthNewData_);
}

TrackedUserNode::~TrackedUserNode() {
    // Done while depth_ still holds its node: the callback carries this object's address, so an
    // event after destruction would reach a dead object.
    if (depthNewData_) xnUnregisterFromNewDataAvailable(depth_.GetHandle(), depthNewData_);
    xnFreeDepthMetaData(depthMeta_);
}

void XN_CALLBACK_TYPE TrackedUserNode::onDepthNewData(XnNodeHandle, void* self) {
    static_cast<TrackedUserNode*>(self)->newData_.raise();
}

XnUInt32 TrackedUserNode::depthFrameId() { return xnGetFrameID(depth_.GetHandle()); }

// OpenNI asks during the wait and again after it has updated the depth node; only in the
// second case has the depth node's frame changed.
XnBool TrackedUserNode::IsNewDataAvailable(XnUInt64& timestamp) {
    XnUInt64 depthTimestamp = 0;
    if (xnIsNewDataAvailable(depth_.GetHandle(), &depthTimestamp)) {
        timestamp = depthTimestamp;
        return TRUE;
    }
    // With labels from frame 7 and the depth node already at 8, this answers TRUE until UpdateData
    // sets frameId_ to 8. Id 0 means the depth node has no frame yet.
    const XnUInt32 id = depthFrameId();
    if (id != 0 && id != frameId_) {
        timestamp = xnGetTimestamp(depth_.GetHandle());
        return TRUE;
    }
    return FALSE;
}

XnStatus TrackedUserNode::UpdateData() {
    // Cleared ahead of the early returns, so an update that computes nothing leaves it false.
    isNew_ = false;
    XnDepthMetaData* meta = depthMeta_;
    if (!meta) return XN_STATUS_ALLOC_FAILED;
    xnGetDepthMetaData(depth_.GetHandle(), meta);
    const XnUInt32 id = meta->pMap->pOutput->nFrameID;
    if (id == 0 || id == frameId_ || !meta->pData) return XN_STATUS_OK;  // nothing new to compute from
    // Comes before the field of view is set, because a change of rate replaces the tracker and the
    // new one has to be told again.
    useFrameRate(meta->pMap->nFPS);
    XnFieldOfView fov;
    if (xnGetDepthFieldOfView(depth_.GetHandle(), &fov) == XN_STATUS_OK) tracker_.setFieldOfView(fov.fHFOV, fov.fVFOV);
    width_ = meta->pMap->Res.X;
    height_ = meta->pMap->Res.Y;
    // A mirror change on the depth node mirrors the background and the users with the picture;
    // otherwise the mirrored room would turn into users.
    const bool mirrored =
        xnIsCapabilitySupported(depth_.GetHandle(), XN_CAPABILITY_MIRROR) && xnIsMirrored(depth_.GetHandle());
    // Has to precede process(), which gets the picture already turned. Before the first frame
    // there is no background to turn.
    if (mirrored != depthMirrored_ && frameId_ != 0) tracker_.mirror();
    depthMirrored_ = mirrored;
    tracker_.process(meta->pData, static_cast<int>(width_), static_cast<int>(height_));
    frameId_ = id;
    timestamp_ = meta->pMap->pOutput->nTimestamp;
    fps_ = meta->pMap->nFPS;
    isNew_ = true;
    // Raised last, so a handler that asks this node for users or pixels gets the new frame's
    // answers.
    raiseUserEvents();
    return XN_STATUS_OK;
}

// The tracker counts time in frames of a 30 fps camera: at another rate its frame counts are
// scaled so that its times stay the same. A change of rate starts it afresh, its users lost.
void TrackedUserNode::useFrameRate(XnUInt32 fps) {
    if (fps == 0 || fps == trackerFps_) return;
    // Copied, because the ids are needed after this tracker is destroyed.
    const std::vector<uint16_t> users = tracker_.users();
    tracker::TrackerSettings settings;
    // At 60 fps the scale is 2: 10 frames become 20 and the background rate is halved. At 15 fps,
    // 5 frames become 2.5, which the added 0.5 rounds to 3.
    const float scale = static_cast<float>(fps) / 30.0f;
    for (int* frames : {&settings.warmUpFrames, &settings.revealFrames, &settings.absorbFreeFrames,
                        &settings.releaseStillFrames, &settings.releaseAdoptFrames, &settings.lostAfterFrames}) {
        *frames = static_cast<int>(*frames * scale + 0.5f);
    }
    settings.backgroundRate /= scale;
    // The tracker's parts hold references into it, so it is made anew in place, not assigned.
    tracker_.~UserTracker();
    new (&tracker_) tracker::UserTracker(settings);
    trackerFps_ = fps;
    for (uint16_t id : users) {
        // exited_ outlives the tracker, so a mark left here would pass to the next user given the
        // same id.
        exited_[id] = false;
        lostUser_.raise(static_cast<XnUserID>(id));
    }
}

void TrackedUserNode::raiseUserEvents() {
    for (const tracker::UserEvent& e : tracker_.events()) {
        exited_[e.id] = false;
        (e.kind == tracker::UserEvent::NewUser ? newUser_ : lostUser_).raise(static_cast<XnUserID>(e.id));
    }
    raiseExitAndReEnter();
}

void TrackedUserNode::raiseExitAndReEnter() {
    for (uint16_t id : tracker_.users()) {
        const bool seen = tracker_.pixelCount(id) > 0;
        // Skips users whose state has not changed. A user with exited_ false and no pixels gives
        // false == true, so the mark is set and exit_ raised once; later frames without pixels
        // give false == false and stay silent.
        if (seen == !exited_[id]) continue;
        exited_[id] = !seen;
        (seen ? reEnter_ : exit_).raise(static_cast<XnUserID>(id));
    }
}

void TrackedUserNode::sizeEmptyMap() {
    // A tracker with a width has processed a frame, and from then on the sizes come from
    // UpdateData.
    if (tracker_.width() > 0) return;
    XnMapOutputMode mode{};
    if (xnGetMapOutputMode(depth_.GetHandle(), &mode) == XN_STATUS_OK) {
        width_ = mode.nXRes;
        height_ = mode.nYRes;
        fps_ = mode.nFPS;
    }
    // If the mode could not be read the sizes stay as they were, zero at the start, which makes a
    // map without elements.
    empty_.assign(static_cast<size_t>(width_) * height_, 0);
}

const XnLabel* TrackedUserNode::labels() const { return tracker_.width() > 0 ? tracker_.labels() : empty_.data(); }

const void* TrackedUserNode::GetData() {
    sizeEmptyMap();
    return labels();
}

XnUInt32 TrackedUserNode::GetDataSize() {
    return static_cast<XnUInt32>(static_cast<size_t>(width_) * height_ * sizeof(XnLabel));
}

XnUInt16 TrackedUserNode::GetNumberOfUsers() { return static_cast<XnUInt16>(tracker_.userCount()); }

XnStatus TrackedUserNode::GetUsers(XnUserID* users, XnUInt16& count) {
    if (!users && count > 0) return XN_STATUS_NULL_OUTPUT_PTR;
    const std::vector<uint16_t> ids = tracker_.users();
    // count comes in as the room in the caller's array and goes out as the number written: 3 users
    // and room for 2 give the first 2 ids and count 2.
    const size_t n = std::min<size_t>(ids.size(), count);
    for (size_t i = 0; i < n; ++i) users[i] = ids[i];
    count = static_cast<XnUInt16>(n);
    return XN_STATUS_OK;
}

XnStatus TrackedUserNode::GetCoM(XnUserID user, XnPoint3D& com) {
    tracker::Point3f real;
    // The range is tested before the cast to 16 bits, which would otherwise turn id 65537 into
    // user 1.
    if (user > tracker::UserTracker::maxUsers || !tracker_.centreOfMassRealWorld(static_cast<uint16_t>(user), real)) {
        com = XnPoint3D{0.0f, 0.0f, 0.0f};
        return XN_STATUS_NO_SUCH_USER;
    }
    com = XnPoint3D{real.x, real.y, real.z};
    return XN_STATUS_OK;
}

XnStatus TrackedUserNode::GetUserPixels(XnUserID user, XnSceneMetaData* scene) {
    if (!scene || !scene->pMap || !scene->pMap->pOutput) return XN_STATUS_NULL_OUTPUT_PTR;
    sizeEmptyMap();
    const XnLabel* all = labels();
    const size_t pixels = static_cast<size_t>(width_) * height_;
    // The caller gets a pointer into this node's memory, not a copy; the next request for a single
    // user overwrites oneUser_. An id nobody has gives a map of zeros.
    const XnLabel* data = all;
    if (user != 0) {
        // One user's pixels keep their id; everyone else's are 0.
        oneUser_.resize(pixels);
        for (size_t i = 0; i < pixels; ++i) oneUser_[i] = all[i] == user ? all[i] : 0;
        data = oneUser_.data();
    }
    XnMapMetaData* map = scene->pMap;
    map->Res.X = map->FullRes.X = width_;
    map->Res.Y = map->FullRes.Y = height_;
    map->Offset.X = map->Offset.Y = 0;
    map->PixelFormat = XN_PIXEL_FORMAT_GRAYSCALE_16_BIT;
    map->nFPS = fps_;
    map->pOutput->nTimestamp = timestamp_;
    map->pOutput->nFrameID = frameId_;
    map->pOutput->nDataSize = static_cast<XnUInt32>(pixels * sizeof(XnLabel));
    map->pOutput->bIsNew = isNew_;
    scene->pData = data;
    return XN_STATUS_OK;
}

XnStatus TrackedUserNode::RegisterUserCallbacks(XnModuleUserHandler newUser, XnModuleUserHandler lostUser, void* cookie,
                                                XnCallbackHandle& handle) {
    // add() chooses the handle and attach() files the second handler under it, so one handle later
    // removes both.
    const XnStatus status = newUser_.add(newUser, cookie, handle);
    return status == XN_STATUS_OK ? lostUser_.attach(handle, lostUser, cookie) : status;
}

void TrackedUserNode::UnregisterUserCallbacks(XnCallbackHandle handle) {
    newUser_.remove(handle);
    lostUser_.remove(handle);
}

namespace {

void describe(XnProductionNodeDescription* description) {
    common::describeNode(description, XN_NODE_TYPE_USER, "DepthUserTracker");
}

XnStatus enumerate(xn::Context& context, XnProductionNodeDescription& description, xn::NodeInfoList& trees,
                   xn::EnumerationErrors* errors) {
    xn::NodeInfoList depthTrees;
    const XnStatus status = context.EnumerateProductionTrees(XN_NODE_TYPE_DEPTH, nullptr, depthTrees, errors);
    if (status != XN_STATUS_OK) return status;
    return common::addTreePerNode(description, depthTrees, trees);
}

XnStatus create(xn::Context&, const XnChar*, const XnChar*, xn::NodeInfoList* neededTrees,
                xn::ModuleProductionNode** instance) {
    if (!neededTrees || neededTrees->Begin() == neededTrees->End()) return XN_STATUS_MISSING_NEEDED_TREE;
    // Only the first needed tree is used: enumerate() offers a separate tree for each depth node.
    xn::NodeInfo info = *neededTrees->Begin();
    xn::DepthGenerator depth;
    const XnStatus status = info.GetInstance(depth);
    if (status != XN_STATUS_OK) return status;
    if (!depth.IsValid()) return XN_STATUS_MISSING_NEEDED_TREE;
    TrackedUserNode* node = new (std::nothrow) TrackedUserNode(depth);
    if (!node) return XN_STATUS_ALLOC_FAILED;
    *instance = node;
    return XN_STATUS_OK;
}

}  // namespace

// A namespace-scope const is private to its file by default; the extern declaration in the header
// is what lets other files link to it.
const common::NodeKind kTrackedUser = {&describe, &enumerate, &create};

}  // namespace usernode
