// The virtual camera's OpenNI nodes: a Device node, and a Depth and an Image generator fed by one
// FrameClock. What each offers and refuses is listed in openni/README.md; in short:
// - Device: identification (a serial number and a name that says it is virtual).
// - Depth and Image: 640x480 (default) or 320x240; depth at 30 (default) or 60 fps, colour at
//   30 fps as RGB24 (default), 8-bit grey or YUV422; Mirror; AlternativeViewPoint and FrameSync
//   with the other node of the same clock only; new-data events. The depth node also answers the
//   projection properties a structured-light camera's depth node offers. Refused: cropping,
//   other modes and formats, anything else; a refused setting prints one line on stderr.
#pragma once

#include <XnModuleCppInterface.h>

#include <memory>
#include <string>
#include <vector>

#include "FrameClock.h"
#include "Listeners.h"
#include "NodeDescription.h"

namespace vcam {

// What both map nodes share, apart from the pixel type: the node's name, its partner on the same
// clock, frame sync. Every live node of this library is listed so that a node can tell its
// partner from a node of another module.
class VirtualNodeBase : public xn::ModuleAlternativeViewPointInterface, public xn::ModuleFrameSyncInterface {
public:
    VirtualNodeBase(Stream stream, const char* kind);
    virtual ~VirtualNodeBase();
    VirtualNodeBase(const VirtualNodeBase&) = delete;
    VirtualNodeBase& operator=(const VirtualNodeBase&) = delete;

    // Called once by the exporter, right after creation.
    void setName(const char* instanceName);
    Stream stream() const { return stream_; }
    virtual int fps() const = 0;

    // The same viewpoint: every Depth and Image node of this library shows the one virtual room
    // from the one camera position.
    XnBool IsViewPointSupported(xn::ProductionNode& other) override;
    XnStatus SetViewPoint(xn::ProductionNode& other) override;
    XnBool IsViewPointAs(xn::ProductionNode& other) override;
    XnStatus ResetViewPoint() override { return XN_STATUS_OK; }
    XnStatus RegisterToViewPointChange(XnModuleStateChangedHandler h, void* c, XnCallbackHandle& cb) override {
        return viewPointChanged_.add(h, c, cb);
    }
    void UnregisterFromViewPointChange(XnCallbackHandle cb) override { viewPointChanged_.remove(cb); }

    // Frames of the two streams of one clock come from the same ticks, so they are in sync
    // whenever both run at the same rate. OpenNI keeps its own pairing on top; these report it.
    XnBool CanFrameSyncWith(xn::ProductionNode& other) override;
    XnStatus FrameSyncWith(xn::ProductionNode& other) override;
    XnStatus StopFrameSyncWith(xn::ProductionNode& other) override;
    XnBool IsFrameSyncedWith(xn::ProductionNode& other) override;
    XnStatus RegisterToFrameSyncChange(XnModuleStateChangedHandler h, void* c, XnCallbackHandle& cb) override {
        return frameSyncChanged_.add(h, c, cb);
    }
    void UnregisterFromFrameSyncChange(XnCallbackHandle cb) override { frameSyncChanged_.remove(cb); }

protected:
    // Prints one line saying what was refused and why; returns `status`.
    XnStatus refuse(XnStatus status, const std::string& what) const;
    XnStatus refuseProperty(const char* name) const;
    bool frameSynced() const { return !syncedWith_.empty(); }
    const char* kind_;  // "depth" or "image", for messages

private:
    bool isPartner(xn::ProductionNode& other, std::string* why = nullptr);
    void setSyncedWith(const std::string& name);

    const Stream stream_;
    std::string name_;
    std::string syncedWith_;  // the partner's name while frame synced
    nimodule::StateListeners viewPointChanged_, frameSyncChanged_;
};

// What both nodes share: generating on the clock, output mode, mirror, events.
template <class Generator, typename Pixel, int Channels>
class VirtualMapNode : public Generator, public xn::ModuleMirrorInterface, public VirtualNodeBase {
public:
    VirtualMapNode(Stream stream, const char* kind);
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
    xn::ModuleAlternativeViewPointInterface* GetAlternativeViewPointInterface() override { return this; }
    xn::ModuleFrameSyncInterface* GetFrameSyncInterface() override { return this; }

    XnUInt32 GetSupportedMapOutputModesCount() override { return static_cast<XnUInt32>(modes().size()); }
    XnStatus GetSupportedMapOutputModes(XnMapOutputMode modes[], XnUInt32& count) override;
    XnStatus SetMapOutputMode(const XnMapOutputMode& mode) override;
    XnStatus GetMapOutputMode(XnMapOutputMode& mode) override;
    XnStatus RegisterToMapOutputModeChange(XnModuleStateChangedHandler h, void* c, XnCallbackHandle& cb) override {
        return modeChanged_.add(h, c, cb);
    }
    void UnregisterFromMapOutputModeChange(XnCallbackHandle cb) override { modeChanged_.remove(cb); }

    XnStatus SetMirror(XnBool mirror) override;
    XnBool IsMirrored() override { return mirror_; }
    XnStatus RegisterToMirrorChange(XnModuleStateChangedHandler h, void* c, XnCallbackHandle& cb) override {
        return mirrorChanged_.add(h, c, cb);
    }
    void UnregisterFromMirrorChange(XnCallbackHandle cb) override { mirrorChanged_.remove(cb); }

    int fps() const override { return static_cast<int>(mode_.nFPS); }

    // No property of its own beyond the depth node's (OpenNI answers its standard ones through
    // the calls above): "no such property"; a refused setting prints its name.
    XnStatus GetIntProperty(const XnChar*, XnUInt64&) const override { return XN_STATUS_NO_SUCH_PROPERTY; }
    XnStatus GetRealProperty(const XnChar*, XnDouble&) const override { return XN_STATUS_NO_SUCH_PROPERTY; }
    XnStatus GetStringProperty(const XnChar*, XnChar*, XnUInt32) const override { return XN_STATUS_NO_SUCH_PROPERTY; }
    XnStatus GetGeneralProperty(const XnChar*, XnUInt32, void*) const override { return XN_STATUS_NO_SUCH_PROPERTY; }
    XnStatus SetIntProperty(const XnChar* name, XnUInt64) override { return refuseProperty(name); }
    XnStatus SetRealProperty(const XnChar* name, XnDouble) override { return refuseProperty(name); }
    XnStatus SetStringProperty(const XnChar* name, const XnChar*) override { return refuseProperty(name); }
    XnStatus SetGeneralProperty(const XnChar* name, XnUInt32, const void*) override { return refuseProperty(name); }

    // The modes this kind of node offers, the default first.
    virtual const std::vector<XnMapOutputMode>& modes() const = 0;

protected:
    Pixel* map() { return map_.data(); }
    const XnMapOutputMode& mode() const { return mode_; }
    // Pixels of the current mode in the map's own format (colour may be converted afterwards).
    virtual size_t mapElements() const { return static_cast<size_t>(mode_.nXRes) * mode_.nYRes * Channels; }
    void resizeMap() { map_.assign(mapElements(), 0); }
    // Where UpdateData copies the clock's frame, and the image node's hook to convert it.
    virtual Pixel* takeDestination() { return map_.data(); }
    virtual void afterTake() {}
    nimodule::StateListeners neverRaised_;  // for settings that cannot change

private:
    void unsubscribe();

    const std::shared_ptr<FrameClock> clock_;
    bool subscribed_ = false;
    FrameClock::Token token_ = 0;
    bool mirror_ = false;
    XnMapOutputMode mode_{vroom::kWidth, vroom::kHeight, vroom::kFps};
    std::vector<Pixel> map_;  // the current frame, stable until the next UpdateData
    XnUInt32 frameId_ = 0;
    XnUInt64 timestamp_ = 0;
    nimodule::StateListeners newData_, generatingChanged_, mirrorChanged_, modeChanged_;
};

class VirtualDepth : public VirtualMapNode<xn::ModuleDepthGenerator, XnDepthPixel, 1> {
public:
    VirtualDepth() : VirtualMapNode(Stream::Depth, "depth") {}
    XnDepthPixel* GetDepthMap() override { return map(); }
    XnDepthPixel GetDeviceMaxDepth() override;
    void GetFieldOfView(XnFieldOfView& fov) override;
    XnStatus RegisterToFieldOfViewChange(XnModuleStateChangedHandler h, void* c, XnCallbackHandle& cb) override {
        return neverRaised_.add(h, c, cb);
    }
    void UnregisterFromFieldOfViewChange(XnCallbackHandle cb) override { neverRaised_.remove(cb); }
    const std::vector<XnMapOutputMode>& modes() const override;

    // The projection properties of a structured-light camera's depth node (see the .cpp).
    XnStatus GetIntProperty(const XnChar* name, XnUInt64& value) const override;
    XnStatus GetRealProperty(const XnChar* name, XnDouble& value) const override;
};

class VirtualImage : public VirtualMapNode<xn::ModuleImageGenerator, XnUInt8, 3> {
public:
    VirtualImage();
    XnUInt8* GetImageMap() override { return map(); }
    XnBool IsPixelFormatSupported(XnPixelFormat format) override;
    XnStatus SetPixelFormat(XnPixelFormat format) override;
    XnPixelFormat GetPixelFormat() override { return format_; }
    XnStatus RegisterToPixelFormatChange(XnModuleStateChangedHandler h, void* c, XnCallbackHandle& cb) override {
        return formatChanged_.add(h, c, cb);
    }
    void UnregisterFromPixelFormatChange(XnCallbackHandle cb) override { formatChanged_.remove(cb); }
    const std::vector<XnMapOutputMode>& modes() const override;

protected:
    size_t mapElements() const override;
    XnUInt8* takeDestination() override;
    void afterTake() override;

private:

    XnPixelFormat format_ = XN_PIXEL_FORMAT_RGB24;
    std::vector<XnUInt8> rgb_;  // the RGB frame before conversion to grey or YUV422
    nimodule::StateListeners formatChanged_;
};

// The virtual camera as a device: needed by its Depth and Image nodes, as a real camera's
// device node is by its streams.
class VirtualDevice : public xn::ModuleDevice, public xn::ModuleDeviceIdentificationInterface {
    static XnStatus refuseProperty(const char* name);

public:
    XnBool IsCapabilitySupported(const XnChar* capability) override;
    xn::ModuleDeviceIdentificationInterface* GetIdentificationInterface() override { return this; }
    XnStatus GetDeviceName(XnChar* buffer, XnUInt32& size) override;
    XnStatus GetVendorSpecificData(XnChar* buffer, XnUInt32& size) override;
    XnStatus GetSerialNumber(XnChar* buffer, XnUInt32& size) override;
    XnStatus GetIntProperty(const XnChar*, XnUInt64&) const override { return XN_STATUS_NO_SUCH_PROPERTY; }
    XnStatus GetRealProperty(const XnChar*, XnDouble&) const override { return XN_STATUS_NO_SUCH_PROPERTY; }
    XnStatus GetStringProperty(const XnChar*, XnChar*, XnUInt32) const override { return XN_STATUS_NO_SUCH_PROPERTY; }
    XnStatus GetGeneralProperty(const XnChar*, XnUInt32, void*) const override { return XN_STATUS_NO_SUCH_PROPERTY; }
    XnStatus SetIntProperty(const XnChar* name, XnUInt64) override { return refuseProperty(name); }
    XnStatus SetRealProperty(const XnChar* name, XnDouble) override { return refuseProperty(name); }
    XnStatus SetStringProperty(const XnChar* name, const XnChar*) override { return refuseProperty(name); }
    XnStatus SetGeneralProperty(const XnChar* name, XnUInt32, const void*) override { return refuseProperty(name); }

    static constexpr const char* kName = "Snowscene virtual camera (no hardware)";
    static constexpr const char* kSerial = "SNOWSCENE-VIRTUAL-1";
};

// Tells OpenNI about a node kind and makes instances of it. Depth and Image trees need the
// Device node of this exporter's vendor when there is one (as real cameras' streams do), so a
// program that starts from the device list finds its streams.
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
using VirtualDeviceExporter = VirtualNodeExporter<VirtualDevice, XN_NODE_TYPE_DEVICE>;

}  // namespace vcam
