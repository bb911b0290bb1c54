// The virtual camera's OpenNI nodes: a Depth and an Image generator fed by one FrameClock.
// Supports: 640x480 at 30 fps only, depth in mm, RGB24 colour, Mirror, field of view, new-data
// events. Not supported: cropping, other output modes or pixel formats, alternative viewpoint
// (depth and colour are rendered from the same viewpoint anyway), frame sync.
#pragma once

#include <XnModuleCppInterface.h>

#include <memory>
#include <vector>

#include "FrameClock.h"
#include "Listeners.h"

namespace vcam {

// What both nodes share: generating on the clock, output mode, mirror, events.
template <class Generator, typename Pixel, int Channels>
class VirtualMapNode : public Generator, public xn::ModuleMirrorInterface {
public:
    explicit VirtualMapNode(Stream stream);
    ~VirtualMapNode() override;

    XnBool IsCapabilitySupported(const XnChar* capability) override;

    XnStatus StartGenerating() override;
    XnBool IsGenerating() override { return subscribed_; }
    void StopGenerating() override;
    XnStatus RegisterToGenerationRunningChange(XnModuleStateChangedHandler h, void* c, XnCallbackHandle& cb) override {
        return generatingChanged_.add(h, c, cb);
    }
    void UnregisterFromGenerationRunningChange(XnCallbackHandle cb) override { generatingChanged_.remove(cb); }
    XnStatus RegisterToNewDataAvailable(XnModuleStateChangedHandler h, void* c, XnCallbackHandle& cb) override {
        return newData_.add(h, c, cb);
    }
    void UnregisterFromNewDataAvailable(XnCallbackHandle cb) override { newData_.remove(cb); }
    XnBool IsNewDataAvailable(XnUInt64& timestamp) override;
    XnStatus UpdateData() override;
    XnUInt32 GetDataSize() override { return static_cast<XnUInt32>(map_.size() * sizeof(Pixel)); }
    XnUInt64 GetTimestamp() override { return timestamp_; }
    XnUInt32 GetFrameID() override { return frameId_; }
    xn::ModuleMirrorInterface* GetMirrorInterface() override { return this; }

    XnUInt32 GetSupportedMapOutputModesCount() override { return 1; }
    XnStatus GetSupportedMapOutputModes(XnMapOutputMode modes[], XnUInt32& count) override;
    XnStatus SetMapOutputMode(const XnMapOutputMode& mode) override;
    XnStatus GetMapOutputMode(XnMapOutputMode& mode) override;
    XnStatus RegisterToMapOutputModeChange(XnModuleStateChangedHandler h, void* c, XnCallbackHandle& cb) override {
        return neverRaised_.add(h, c, cb);
    }
    void UnregisterFromMapOutputModeChange(XnCallbackHandle cb) override { neverRaised_.remove(cb); }

    XnStatus SetMirror(XnBool mirror) override;
    XnBool IsMirrored() override { return mirror_; }
    XnStatus RegisterToMirrorChange(XnModuleStateChangedHandler h, void* c, XnCallbackHandle& cb) override {
        return mirrorChanged_.add(h, c, cb);
    }
    void UnregisterFromMirrorChange(XnCallbackHandle cb) override { mirrorChanged_.remove(cb); }

protected:
    Pixel* map() { return map_.data(); }
    Listeners neverRaised_;  // for settings that cannot change

private:
    void unsubscribe();

    const Stream stream_;
    const std::shared_ptr<FrameClock> clock_;
    bool subscribed_ = false;
    FrameClock::Token token_ = 0;
    bool mirror_ = false;
    std::vector<Pixel> map_;  // the current frame, stable until the next UpdateData
    XnUInt32 frameId_ = 0;
    XnUInt64 timestamp_ = 0;
    Listeners newData_, generatingChanged_, mirrorChanged_;
};

class VirtualDepth : public VirtualMapNode<xn::ModuleDepthGenerator, XnDepthPixel, 1> {
public:
    VirtualDepth() : VirtualMapNode(Stream::Depth) {}
    XnDepthPixel* GetDepthMap() override { return map(); }
    XnDepthPixel GetDeviceMaxDepth() override;
    void GetFieldOfView(XnFieldOfView& fov) override;
    XnStatus RegisterToFieldOfViewChange(XnModuleStateChangedHandler h, void* c, XnCallbackHandle& cb) override {
        return neverRaised_.add(h, c, cb);
    }
    void UnregisterFromFieldOfViewChange(XnCallbackHandle cb) override { neverRaised_.remove(cb); }
};

class VirtualImage : public VirtualMapNode<xn::ModuleImageGenerator, XnUInt8, 3> {
public:
    VirtualImage() : VirtualMapNode(Stream::Image) {}
    XnUInt8* GetImageMap() override { return map(); }
    XnBool IsPixelFormatSupported(XnPixelFormat format) override { return format == XN_PIXEL_FORMAT_RGB24; }
    XnStatus SetPixelFormat(XnPixelFormat format) override;
    XnPixelFormat GetPixelFormat() override { return XN_PIXEL_FORMAT_RGB24; }
    XnStatus RegisterToPixelFormatChange(XnModuleStateChangedHandler h, void* c, XnCallbackHandle& cb) override {
        return neverRaised_.add(h, c, cb);
    }
    void UnregisterFromPixelFormatChange(XnCallbackHandle cb) override { neverRaised_.remove(cb); }
};

// Tells OpenNI about a node kind and makes instances of it.
template <class Node, XnProductionNodeType Type>
class VirtualNodeExporter : public xn::ModuleExportedProductionNode {
public:
    void GetDescription(XnProductionNodeDescription* description) override;
    XnStatus EnumerateProductionTrees(xn::Context& context, xn::NodeInfoList& trees, xn::EnumerationErrors* errors) override;
    XnStatus Create(xn::Context& context, const XnChar* instanceName, const XnChar* creationInfo,
                    xn::NodeInfoList* neededTrees, const XnChar* configurationDir,
                    xn::ModuleProductionNode** instance) override;
    void Destroy(xn::ModuleProductionNode* instance) override;
};

using VirtualDepthExporter = VirtualNodeExporter<VirtualDepth, XN_NODE_TYPE_DEPTH>;
using VirtualImageExporter = VirtualNodeExporter<VirtualImage, XN_NODE_TYPE_IMAGE>;

// The vendor every node of this module reports.
extern const char* const kVendorName;

}  // namespace vcam
