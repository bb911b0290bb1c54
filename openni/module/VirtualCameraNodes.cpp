#include "VirtualCameraNodes.h"

#include <cstring>
#include <new>

namespace vcam {

// OpenNI offers the candidates for a node sorted by vendor name (ascending), then node name, then
// version, and a configuration file's <Node type="Depth"> takes the first that can be created.
// "Snowscene" sorts after "PrimeSense" (the vendor real cameras' sensor modules report), so with
// such a module installed the real camera is chosen; without one, ours are the only candidates.
// The camera-choice test checks this ordering against OpenNI itself.
const char* const kVendorName = "Snowscene";

template <class G, typename P, int C>
VirtualMapNode<G, P, C>::VirtualMapNode(Stream stream)
    : stream_(stream), clock_(FrameClock::acquire()), map_(static_cast<size_t>(vroom::kWidth) * vroom::kHeight * C) {}

// OpenNI destroys nodes without stopping them first: leave the clock here too.
template <class G, typename P, int C>
VirtualMapNode<G, P, C>::~VirtualMapNode() {
    unsubscribe();
}

template <class G, typename P, int C>
XnBool VirtualMapNode<G, P, C>::IsCapabilitySupported(const XnChar* capability) {
    return std::strcmp(capability, XN_CAPABILITY_MIRROR) == 0;
}

template <class G, typename P, int C>
XnStatus VirtualMapNode<G, P, C>::StartGenerating() {
    if (subscribed_) return XN_STATUS_OK;
    token_ = clock_->subscribe(stream_, [this] { newData_.raise(); });
    subscribed_ = true;
    generatingChanged_.raise();
    return XN_STATUS_OK;
}

template <class G, typename P, int C>
void VirtualMapNode<G, P, C>::StopGenerating() {
    if (!subscribed_) return;
    unsubscribe();
    generatingChanged_.raise();
}

template <class G, typename P, int C>
void VirtualMapNode<G, P, C>::unsubscribe() {
    if (!subscribed_) return;
    clock_->unsubscribe(token_);
    subscribed_ = false;
}

// New data: the clock holds a frame this node has not taken yet (frame id 0 means none).
template <class G, typename P, int C>
XnBool VirtualMapNode<G, P, C>::IsNewDataAvailable(XnUInt64& timestamp) {
    uint64_t newestTimestamp = 0;
    const uint32_t newest = clock_->newestFrameId(stream_, &newestTimestamp);
    if (newest == 0 || newest == frameId_) return FALSE;
    timestamp = newestTimestamp;
    return TRUE;
}

template <class G, typename P, int C>
XnStatus VirtualMapNode<G, P, C>::UpdateData() {
    uint64_t timestamp = 0;
    const uint32_t id = clock_->take(stream_, frameId_, map_.data(), mirror_, &timestamp);
    if (id != 0) {
        frameId_ = id;
        timestamp_ = timestamp;
    }
    return XN_STATUS_OK;
}

template <class G, typename P, int C>
XnStatus VirtualMapNode<G, P, C>::GetSupportedMapOutputModes(XnMapOutputMode modes[], XnUInt32& count) {
    if (count < 1) return XN_STATUS_OUTPUT_BUFFER_OVERFLOW;
    GetMapOutputMode(modes[0]);
    count = 1;
    return XN_STATUS_OK;
}

template <class G, typename P, int C>
XnStatus VirtualMapNode<G, P, C>::SetMapOutputMode(const XnMapOutputMode& mode) {
    const bool ours = mode.nXRes == vroom::kWidth && mode.nYRes == vroom::kHeight && mode.nFPS == vroom::kFps;
    return ours ? XnStatus{XN_STATUS_OK} : XnStatus{XN_STATUS_BAD_PARAM};
}

template <class G, typename P, int C>
XnStatus VirtualMapNode<G, P, C>::GetMapOutputMode(XnMapOutputMode& mode) {
    mode.nXRes = vroom::kWidth;
    mode.nYRes = vroom::kHeight;
    mode.nFPS = vroom::kFps;
    return XN_STATUS_OK;
}

// Takes effect from the next frame taken with UpdateData, as with a real sensor.
template <class G, typename P, int C>
XnStatus VirtualMapNode<G, P, C>::SetMirror(XnBool mirror) {
    const bool wanted = mirror != FALSE;
    if (wanted != mirror_) {
        mirror_ = wanted;
        mirrorChanged_.raise();
    }
    return XN_STATUS_OK;
}

template class VirtualMapNode<xn::ModuleDepthGenerator, XnDepthPixel, 1>;
template class VirtualMapNode<xn::ModuleImageGenerator, XnUInt8, 3>;

XnDepthPixel VirtualDepth::GetDeviceMaxDepth() { return vroom::kMaxDepthMm; }

void VirtualDepth::GetFieldOfView(XnFieldOfView& fov) {
    fov.fHFOV = vroom::VirtualRoom::horizontalFov();
    fov.fVFOV = vroom::VirtualRoom::verticalFov();
}

XnStatus VirtualImage::SetPixelFormat(XnPixelFormat format) {
    return format == XN_PIXEL_FORMAT_RGB24 ? XnStatus{XN_STATUS_OK} : XnStatus{XN_STATUS_INVALID_OPERATION};
}

template <class Node, XnProductionNodeType Type>
void VirtualNodeExporter<Node, Type>::GetDescription(XnProductionNodeDescription* description) {
    description->Type = Type;
    std::strncpy(description->strVendor, kVendorName, XN_MAX_NAME_LENGTH - 1);
    description->strVendor[XN_MAX_NAME_LENGTH - 1] = '\0';
    std::strncpy(description->strName, Type == XN_NODE_TYPE_DEPTH ? "VirtualDepth" : "VirtualImage",
                 XN_MAX_NAME_LENGTH - 1);
    description->strName[XN_MAX_NAME_LENGTH - 1] = '\0';
    description->Version = {1, 0, 0, 0};
}

// Always available: the virtual camera needs no hardware.
template <class Node, XnProductionNodeType Type>
XnStatus VirtualNodeExporter<Node, Type>::EnumerateProductionTrees(xn::Context&, xn::NodeInfoList& trees,
                                                                   xn::EnumerationErrors*) {
    XnProductionNodeDescription description;
    GetDescription(&description);
    return trees.Add(description, nullptr, nullptr);
}

template <class Node, XnProductionNodeType Type>
XnStatus VirtualNodeExporter<Node, Type>::Create(xn::Context&, const XnChar*, const XnChar*, xn::NodeInfoList*,
                                                 const XnChar*, xn::ModuleProductionNode** instance) {
    Node* node = new (std::nothrow) Node();
    if (!node) return XN_STATUS_ALLOC_FAILED;
    *instance = node;
    return XN_STATUS_OK;
}

template <class Node, XnProductionNodeType Type>
void VirtualNodeExporter<Node, Type>::Destroy(xn::ModuleProductionNode* instance) {
    delete instance;
}

template class VirtualNodeExporter<VirtualDepth, XN_NODE_TYPE_DEPTH>;
template class VirtualNodeExporter<VirtualImage, XN_NODE_TYPE_IMAGE>;

}  // namespace vcam
