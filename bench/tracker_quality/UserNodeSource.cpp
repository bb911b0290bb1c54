/*
 * Wraps a tracker that runs as an OpenNI user node, so that it can be fed and read like one called
 * directly. open() builds the chain in order: context, mock depth node with its size and field of
 * view, user node on top, callbacks, start. process() then pushes one depth frame, waits for the
 * user node's update and copies its label map out. The callbacks append to `events_` through their
 * cookie, and process() empties that vector before each frame.
 */
#include "UserNodeSource.h"

#include <XnCppWrapper.h>
#include <XnPropNames.h>

#include <cstdio>
#include <cstring>

struct UserNodeSource::OpenNI {
    xn::Context context;
    xn::MockDepthGenerator depth;
    xn::UserGenerator user;
    int width = 0, height = 0;
};

namespace {

// `cookie` is the address of the source's `events_`, handed over at registration in open().
void XN_CALLBACK_TYPE onNewUser(xn::UserGenerator&, XnUserID id, void* cookie) {
    static_cast<std::vector<tracker::UserEvent>*>(cookie)->push_back({tracker::UserEvent::NewUser, static_cast<uint16_t>(id)});
}
void XN_CALLBACK_TYPE onLostUser(xn::UserGenerator&, XnUserID id, void* cookie) {
    static_cast<std::vector<tracker::UserEvent>*>(cookie)->push_back({tracker::UserEvent::LostUser, static_cast<uint16_t>(id)});
}

std::string failure(const char* what, XnStatus status) { return std::string(what) + ": " + xnGetStatusString(status); }

// The user tree of our vendor whose needed depth node is the given one (not a new virtual camera).
XnStatus createUserOn(xn::Context& context, const char* depthName, xn::UserGenerator& user) {
    xn::NodeInfoList trees;
    XnStatus status = context.EnumerateProductionTrees(XN_NODE_TYPE_USER, nullptr, trees);
    if (status != XN_STATUS_OK) return status;
    for (xn::NodeInfoList::Iterator it = trees.Begin(); it != trees.End(); ++it) {
        xn::NodeInfo tree = *it;
        xn::NodeInfoList& needed = tree.GetNeededNodes();
        // Only the first needed node is compared, by instance name; a tree that needs no node
        // cannot sit on the recorded depth and is passed over.
        if (needed.Begin() == needed.End() || std::strcmp((*needed.Begin()).GetInstanceName(), depthName) != 0) continue;
        if (std::strcmp(tree.GetDescription().strVendor, "Snowscene") != 0) continue;
        return context.CreateProductionTree(tree, user);
    }
    return XN_STATUS_NO_MATCH;
}

}  // namespace

UserNodeSource::UserNodeSource() : openni_(std::make_unique<OpenNI>()) {}

// The nodes live in the context, so they are released before it shuts down. This also runs when
// open() gives up half way, with some of the nodes not yet created.
UserNodeSource::~UserNodeSource() {
    openni_->user.Release();
    openni_->depth.Release();
    openni_->context.Shutdown();
}

std::unique_ptr<UserNodeSource> UserNodeSource::open(int width, int height, double horizontalFov, double verticalFov,
                                                     std::string& error) {
    std::unique_ptr<UserNodeSource> source(new UserNodeSource());
    OpenNI& ni = *source->openni_;
    ni.width = width, ni.height = height;
    XnStatus status = ni.context.Init();
    // The comma expression stores the message in `error` and then returns a null pointer; the
    // steps below fail in the same way.
    if (status != XN_STATUS_OK) return error = failure("OpenNI init", status), nullptr;
    if ((status = ni.depth.Create(ni.context, "RecordedDepth")) != XN_STATUS_OK)
        return error = failure("mock depth node", status), nullptr;
    // 30 frames per second matches the time step of 33333 microseconds in process().
    XnMapOutputMode mode{static_cast<XnUInt32>(width), static_cast<XnUInt32>(height), 30};
    if ((status = ni.depth.SetMapOutputMode(mode)) != XN_STATUS_OK) return error = failure("depth size", status), nullptr;
    XnFieldOfView fov{horizontalFov, verticalFov};
    if ((status = ni.depth.SetGeneralProperty(XN_PROP_FIELD_OF_VIEW, sizeof fov, &fov)) != XN_STATUS_OK)
        return error = failure("field of view", status), nullptr;
    // The name must be the one given to the depth node above, because createUserOn finds the tree
    // by it.
    if ((status = createUserOn(ni.context, "RecordedDepth", ni.user)) != XN_STATUS_OK)
        return error = failure("our user node on the recorded depth (is the module registered?)", status), nullptr;
    XnCallbackHandle handle;
    // The callbacks keep this address. It stays valid when the returned pointer is moved, since
    // the source itself stays in place on the heap. Registering before the start means that no
    // early event is missed.
    if ((status = ni.user.RegisterUserCallbacks(onNewUser, onLostUser, &source->events_, handle)) != XN_STATUS_OK)
        return error = failure("user callbacks", status), nullptr;
    if ((status = ni.context.StartGeneratingAll()) != XN_STATUS_OK) return error = failure("start", status), nullptr;
    source->labels_.assign(static_cast<size_t>(width) * height, 0);
    return source;
}

void UserNodeSource::process(const uint16_t* depth, int width, int height) {
    // Emptied before any early return, so a refused or failed frame does not report the previous
    // frame's events again. The labels, however, keep the last good map in those cases.
    events_.clear();
    OpenNI& ni = *openni_;
    if (width != ni.width || height != ni.height) return;
    ++frameId_;
    const XnUInt32 bytes = static_cast<XnUInt32>(width * height * sizeof(XnDepthPixel));
    // Frame ids start at 1 and the timestamp is in microseconds, so frame 3 is stamped 99999.
    XnStatus status = ni.depth.SetData(frameId_, frameId_ * 33333ull, bytes, depth);
    if (status == XN_STATUS_OK) status = ni.context.WaitOneUpdateAll(ni.user);
    if (status != XN_STATUS_OK) {
        std::fprintf(stderr, "user node: frame %u: %s\n", frameId_, xnGetStatusString(status));
        return;
    }
    xn::SceneMetaData scene;
    ni.user.GetUserPixels(0, scene);
    // labels() hands out this copy, whose size was fixed in open(); the size check above keeps the
    // frame in step with it.
    std::memcpy(labels_.data(), scene.Data(), labels_.size() * sizeof(uint16_t));
}

const uint16_t* UserNodeSource::labels() const { return labels_.data(); }
