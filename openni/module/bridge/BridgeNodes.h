// The bridge's OpenNI 1 nodes over one OpenNI 2 device: a Device node, a Depth node and (when the
// device has colour) an Image node. What each offers and refuses is listed in openni/README.md;
// in short: maps are always 640x480 at 30 fps, depth in millimetres and colour RGB24, whatever
// mode the device runs (see Resampler); field of view, mirror and the device's identification
// are the device's. Frames are converted on libOpenNI2's thread as they arrive and taken over by
// UpdateData, so the bridge holds no frame back.
#pragma once

#include <OpenNI.h>
#include <XnModuleCppInterface.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "GeneratorBase.h"
#include "Resampler.h"

namespace bridge {

// The device's identification as OpenNI 1 asks for it.
class BridgedDevice : public xn::ModuleDevice, public xn::ModuleDeviceIdentificationInterface {
public:
    explicit BridgedDevice(std::shared_ptr<openni::Device> device) : device_(std::move(device)) {}
    XnBool IsCapabilitySupported(const XnChar* capability) override;
    xn::ModuleDeviceIdentificationInterface* GetIdentificationInterface() override { return this; }
    XnStatus GetDeviceName(XnChar* buffer, XnUInt32& size) override;
    XnStatus GetVendorSpecificData(XnChar* buffer, XnUInt32& size) override;
    XnStatus GetSerialNumber(XnChar* buffer, XnUInt32& size) override;

private:
    std::shared_ptr<openni::Device> device_;
};

// What the Depth and Image nodes share: one OpenNI 2 stream, converted into a 640x480 map.
template <class Generator, typename Pixel, int Channels>
class BridgedMapNode : public common::MapGeneratorBase<Generator, Pixel>, public openni::VideoStream::NewFrameListener {
    using Base = common::MapGeneratorBase<Generator, Pixel>;
    using Base::frameId_;
    using Base::map_;
    using Base::timestamp_;

public:
    BridgedMapNode() : Base(static_cast<size_t>(kOutWidth) * kOutHeight * Channels) {}
    ~BridgedMapNode() override;

    // Creates the device's stream of `sensor` in the mode it suits best; false with the reason.
    bool open(std::shared_ptr<openni::Device> device, openni::SensorType sensor, std::string& why);

    XnBool IsCapabilitySupported(const XnChar* capability) override;
    XnBool IsNewDataAvailable(XnUInt64& timestamp) override;
    XnStatus UpdateData() override;

    XnUInt32 GetSupportedMapOutputModesCount() override { return 1; }
    XnStatus GetSupportedMapOutputModes(XnMapOutputMode modes[], XnUInt32& count) override;
    XnStatus SetMapOutputMode(const XnMapOutputMode& mode) override;
    XnStatus GetMapOutputMode(XnMapOutputMode& mode) override;

    XnStatus SetMirror(XnBool mirror) override;
    XnBool IsMirrored() override;

    // libOpenNI2's thread: a frame of the stream.
    void onNewFrame(openni::VideoStream& stream) override;

protected:
    XnStatus startGenerating() override;
    void stopGenerating() override;
    // Stops the stream and its frame callbacks; the derived nodes' destructors call it first.
    void close();
    Pixel* map() { return map_.data(); }
    // The device modes this node can convert; the kind of node decides.
    virtual bool convertible(const openni::VideoMode& mode) const = 0;
    // Converts one frame into `out` (640x480).
    virtual void convert(const openni::VideoFrameRef& frame, bool mirror, Pixel* out) const = 0;
    openni::VideoStream stream_;
    std::unique_ptr<Resampler> resampler_;

private:
    bool chooseMode(std::string& why);

    std::shared_ptr<openni::Device> device_;
    // Mirroring the device does not do itself is done here.
    bool mirror_ = false;
    bool deviceMirrors_ = false;

    std::mutex lock_;             // the converted frame between libOpenNI2's thread and UpdateData
    std::vector<Pixel> pending_;  // newest converted frame, not yet taken
    uint32_t pendingId_ = 0;
    uint64_t pendingTimestamp_ = 0;
};

class BridgedDepth : public BridgedMapNode<xn::ModuleDepthGenerator, XnDepthPixel, 1> {
public:
    ~BridgedDepth() override { close(); }
    XnDepthPixel* GetDepthMap() override { return map(); }
    XnDepthPixel GetDeviceMaxDepth() override;
    void GetFieldOfView(XnFieldOfView& fov) override;

protected:
    bool convertible(const openni::VideoMode& mode) const override;
    void convert(const openni::VideoFrameRef& frame, bool mirror, XnDepthPixel* out) const override;
};

class BridgedImage : public BridgedMapNode<xn::ModuleImageGenerator, XnUInt8, 3> {
public:
    ~BridgedImage() override { close(); }
    XnUInt8* GetImageMap() override { return map(); }
    XnBool IsPixelFormatSupported(XnPixelFormat format) override { return format == XN_PIXEL_FORMAT_RGB24; }
    XnStatus SetPixelFormat(XnPixelFormat format) override;
    XnPixelFormat GetPixelFormat() override { return XN_PIXEL_FORMAT_RGB24; }

protected:
    bool convertible(const openni::VideoMode& mode) const override;
    void convert(const openni::VideoFrameRef& frame, bool mirror, XnUInt8* out) const override;
};

}  // namespace bridge
