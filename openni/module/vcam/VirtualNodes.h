// The virtual camera's OpenNI nodes: a Device node, and a Depth and an Image generator fed by one
// FrameClock. What each offers and refuses is listed in openni/README.md; in short:
// - Device: identification (a serial number and a name that says it is virtual).
// - Depth and Image: 640x480 (default) or 320x240; depth at 30 (default) or 60 fps, colour at
//   30 fps as RGB24 (default), 8-bit grey or YUV422; Mirror; AlternativeViewPoint and FrameSync
//   with the other node of the same clock only; new-data events. The depth node also answers the
//   projection properties a structured-light camera's depth node offers. Refused: cropping,
//   other modes and formats, anything else; a refused setting prints one line on stderr.
// - Depth and Image: the integer properties kWallViewsProperty and kWallViewProperty say which
//   view of a wall of virtual cameras the node shows (scene/Wall.h); set the count first, then
//   the view, before generating starts. Colour shows the view its own node is given.
#pragma once

#include <XnModuleCppInterface.h>

#include <memory>
#include <vector>

#include "FrameClock.h"
#include "GeneratorBase.h"
#include "VirtualNodeBase.h"
#include "WithoutProperties.h"

namespace vcam {

constexpr const char* kWallViewsProperty = "WallViews";  // 1 (default) .. scene::kMaxWallViews
constexpr const char* kWallViewProperty = "WallView";    // 0 (default, the leftmost) .. WallViews - 1

// What both nodes share: generating on the clock, output mode, mirror, events.
template <class Generator, typename Pixel, int Channels>
class VirtualMapNode : public WithoutProperties<common::MapGeneratorBase<Generator, Pixel>>, public VirtualNodeBase {
    using Base = WithoutProperties<common::MapGeneratorBase<Generator, Pixel>>;
    using Base::frameId_;
    using Base::map_;
    using Base::timestamp_;

public:
    VirtualMapNode(Stream stream, const char* kind);
    ~VirtualMapNode() override;

    XnBool IsCapabilitySupported(const XnChar* capability) override;
    XnBool IsNewDataAvailable(XnUInt64& timestamp) override;
    XnStatus UpdateData() override;
    xn::ModuleAlternativeViewPointInterface* GetAlternativeViewPointInterface() override { return this; }
    xn::ModuleFrameSyncInterface* GetFrameSyncInterface() override { return this; }

    XnUInt32 GetSupportedMapOutputModesCount() override { return static_cast<XnUInt32>(modes().size()); }
    XnStatus GetSupportedMapOutputModes(XnMapOutputMode modes[], XnUInt32& count) override;
    XnStatus SetMapOutputMode(const XnMapOutputMode& mode) override;
    XnStatus GetMapOutputMode(XnMapOutputMode& mode) override;

    XnStatus SetMirror(XnBool mirror) override;
    XnBool IsMirrored() override { return mirror_; }

    int fps() const override { return static_cast<int>(mode_.nFPS); }

    XnStatus SetIntProperty(const XnChar* name, XnUInt64 value) override;
    XnStatus GetIntProperty(const XnChar* name, XnUInt64& value) const override;

    // The modes this kind of node offers, the default first.
    virtual const std::vector<XnMapOutputMode>& modes() const = 0;

protected:
    XnStatus startGenerating() override;
    void stopGenerating() override;
    Pixel* map() { return map_.data(); }
    const XnMapOutputMode& mode() const { return mode_; }
    // Pixels of the current mode in the map's own format (colour may be converted afterwards).
    virtual size_t mapElements() const { return static_cast<size_t>(mode_.nXRes) * mode_.nYRes * Channels; }
    void resizeMap() { map_.assign(mapElements(), 0); }
    // Where UpdateData copies the clock's frame, and the image node's hook to convert it.
    virtual Pixel* takeDestination() { return map_.data(); }
    virtual void afterTake() {}
    // No property of its own beyond the depth node's (OpenNI answers its standard ones through
    // the calls above).
    XnStatus refuseSetting(const char* name) const override { return refuseProperty(name); }

private:
    const std::shared_ptr<FrameClock> clock_;
    FrameClock::Token token_ = 0;  // while generating
    scene::WallView view_;
    bool mirror_ = false;
    XnMapOutputMode mode_{scene::kWidth, scene::kHeight, scene::kFps};
};

class VirtualDepth : public VirtualMapNode<xn::ModuleDepthGenerator, XnDepthPixel, 1> {
public:
    VirtualDepth() : VirtualMapNode(Stream::Depth, "depth") {}
    XnDepthPixel* GetDepthMap() override { return map(); }
    XnDepthPixel GetDeviceMaxDepth() override;
    void GetFieldOfView(XnFieldOfView& fov) override;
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
    const std::vector<XnMapOutputMode>& modes() const override;

protected:
    size_t mapElements() const override;
    XnUInt8* takeDestination() override;
    void afterTake() override;

private:
    XnPixelFormat format_ = XN_PIXEL_FORMAT_RGB24;
    std::vector<XnUInt8> rgb_;  // the RGB frame before conversion to grey or YUV422
};

// The virtual camera as a device: needed by its Depth and Image nodes, as a real camera's
// device node is by its streams.
class VirtualDevice : public WithoutProperties<xn::ModuleDevice>, public xn::ModuleDeviceIdentificationInterface {
public:
    XnBool IsCapabilitySupported(const XnChar* capability) override;
    xn::ModuleDeviceIdentificationInterface* GetIdentificationInterface() override { return this; }
    XnStatus GetDeviceName(XnChar* buffer, XnUInt32& size) override;
    XnStatus GetVendorSpecificData(XnChar* buffer, XnUInt32& size) override;
    XnStatus GetSerialNumber(XnChar* buffer, XnUInt32& size) override;

    static constexpr const char* kName = "Snowscene virtual camera (no hardware)";
    static constexpr const char* kSerial = "SNOWSCENE-VIRTUAL-1";

protected:
    XnStatus refuseSetting(const char* name) const override;
};

}  // namespace vcam
