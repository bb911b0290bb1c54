/*
 * Implements the Depth, Image and Device nodes on top of a shared FrameClock. While generating, a
 * map node is subscribed to the clock, whose callback raises the new-data event; UpdateData() then
 * copies the newest frame to takeDestination() and lets afterTake() convert it. Depth and RGB24
 * frames go straight into the map, while grey and YUV422 pass through a separate RGB buffer.
 * Output mode and pixel format decide the size of the map, so a change to either resizes it before
 * listeners are told.
 */
#include "VirtualNodes.h"

#include <XnCppWrapper.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "NodeDescription.h"
#include "Sensor.h"

namespace vcam {

namespace {

std::string describe(const XnMapOutputMode& m) {
    return std::to_string(m.nXRes) + "x" + std::to_string(m.nYRes) + " at " + std::to_string(m.nFPS) + " fps";
}

const char* formatName(XnPixelFormat format) {
    switch (format) {
    case XN_PIXEL_FORMAT_RGB24: return "RGB24";
    case XN_PIXEL_FORMAT_YUV422: return "YUV422";
    case XN_PIXEL_FORMAT_GRAYSCALE_8_BIT: return "Grayscale8";
    case XN_PIXEL_FORMAT_GRAYSCALE_16_BIT: return "Grayscale16";
    case XN_PIXEL_FORMAT_MJPEG: return "MJPEG";
    }
    return "unknown";
}

}  // namespace

// ---- VirtualMapNode ----

template <class G, typename P, int C>
VirtualMapNode<G, P, C>::VirtualMapNode(Stream stream, const char* kind)
    : Base(static_cast<size_t>(scene::kWidth) * scene::kHeight * C),
      VirtualNodeBase(stream, kind),
      clock_(FrameClock::acquire()) {}

// OpenNI destroys nodes without stopping them first: leave the clock here too.
template <class G, typename P, int C>
VirtualMapNode<G, P, C>::~VirtualMapNode() {
    // The subscribed callback holds this, so a subscription left behind would call into a
    // destroyed node. The token is valid only while generating, hence the test.
    if (this->generating()) clock_->unsubscribe(token_);
}

template <class G, typename P, int C>
XnBool VirtualMapNode<G, P, C>::IsCapabilitySupported(const XnChar* capability) {
    return std::strcmp(capability, XN_CAPABILITY_MIRROR) == 0 ||
           std::strcmp(capability, XN_CAPABILITY_ALTERNATIVE_VIEW_POINT) == 0 ||
           std::strcmp(capability, XN_CAPABILITY_FRAME_SYNC) == 0;
}

template <class G, typename P, int C>
XnStatus VirtualMapNode<G, P, C>::startGenerating() {
    // The rate given here can be changed later with setRate(). The view is fixed for the whole
    // run, as SetIntProperty() refuses to change it while generating.
    token_ = clock_->subscribe(
        stream(), [this] { this->newData_.raise(); }, fps(), view_);
    return XN_STATUS_OK;
}

template <class G, typename P, int C>
void VirtualMapNode<G, P, C>::stopGenerating() {
    clock_->unsubscribe(token_);
}

// New data: the clock holds a frame this node has not taken yet (frame id 0 means none).
template <class G, typename P, int C>
XnBool VirtualMapNode<G, P, C>::IsNewDataAvailable(XnUInt64& timestamp) {
    uint64_t newestTimestamp = 0;
    const uint32_t newest = clock_->newestFrameId(stream(), &newestTimestamp, view_);
    // Asking does not take the frame: only UpdateData() moves frameId_, so the answer stays TRUE
    // until then. On FALSE the caller's timestamp is left untouched.
    if (newest == 0 || newest == frameId_) return FALSE;
    timestamp = newestTimestamp;
    return TRUE;
}

template <class G, typename P, int C>
XnStatus VirtualMapNode<G, P, C>::UpdateData() {
    uint64_t timestamp = 0;
    // The width alone decides, because the offered modes are either full size or half size in both
    // directions.
    const bool halve = mode_.nXRes != scene::kWidth;
    const uint32_t id =
        clock_->take(stream(), frameId_, takeDestination(), mirror_, &timestamp, halve, view_, pair().get());
    // With id 0 there was nothing to take: frame id and timestamp stay as they are, no conversion
    // runs, and the call still succeeds.
    if (id != 0) {
        frameId_ = id;
        timestamp_ = timestamp;
        afterTake();
    }
    return XN_STATUS_OK;
}

template <class G, typename P, int C>
XnStatus VirtualMapNode<G, P, C>::GetSupportedMapOutputModes(XnMapOutputMode out[], XnUInt32& count) {
    const std::vector<XnMapOutputMode>& offered = modes();
    // count comes in as the room in out and goes back as the number written. Depth offers four
    // modes, so a count of 2 yields the first two, leaves count at 2 and returns the overflow
    // status.
    const XnUInt32 n = std::min(count, static_cast<XnUInt32>(offered.size()));
    std::copy(offered.begin(), offered.begin() + n, out);
    count = n;
    return n < offered.size() ? XnStatus{XN_STATUS_OUTPUT_BUFFER_OVERFLOW} : XnStatus{XN_STATUS_OK};
}

template <class G, typename P, int C>
XnStatus VirtualMapNode<G, P, C>::SetMapOutputMode(const XnMapOutputMode& wanted) {
    const std::vector<XnMapOutputMode>& offered = modes();
    const auto same = [&wanted](const XnMapOutputMode& m) {
        return m.nXRes == wanted.nXRes && m.nYRes == wanted.nYRes && m.nFPS == wanted.nFPS;
    };
    if (std::none_of(offered.begin(), offered.end(), same)) {
        std::string list;
        for (const XnMapOutputMode& m : offered) list += (list.empty() ? "" : ", ") + describe(m);
        return refuse(XN_STATUS_BAD_PARAM, std::string(kind_) + " mode " + describe(wanted) + " refused; the " + kind_ +
                                               " node offers " + list);
    }
    // Asking for the current mode keeps the map's contents and raises no event.
    if (same(mode_)) return XN_STATUS_OK;
    // Frame sync needs equal rates, so only a change of rate is refused: going from 640x480 to
    // 320x240 at 30 fps is allowed while synced, going to 60 fps is not.
    if (frameSynced() && wanted.nFPS != mode_.nFPS) {
        return refuse(XN_STATUS_INVALID_OPERATION, std::string(kind_) + " mode " + describe(wanted) +
                                                       " refused while frame synced at " + std::to_string(mode_.nFPS) +
                                                       " fps; stop frame sync first");
    }
    // mode_ has to be set first, since resizeMap() and fps() both read it. The resize fills the
    // map with zeros, which stay until the next frame is taken. Listeners come last and find the
    // new state complete.
    mode_ = wanted;
    resizeMap();
    if (this->generating()) clock_->setRate(token_, fps());
    this->modeChanged_.raise();
    return XN_STATUS_OK;
}

template <class G, typename P, int C>
XnStatus VirtualMapNode<G, P, C>::GetMapOutputMode(XnMapOutputMode& mode) {
    mode = mode_;
    return XN_STATUS_OK;
}

// Takes effect from the next frame taken with UpdateData, as with a real sensor.
template <class G, typename P, int C>
XnStatus VirtualMapNode<G, P, C>::SetMirror(XnBool mirror) {
    // An XnBool may hold any nonzero value for true. Reducing it to bool keeps a repeated "on"
    // from raising the event again.
    const bool wanted = mirror != FALSE;
    if (wanted != mirror_) {
        mirror_ = wanted;
        this->mirrorChanged_.raise();
    }
    return XN_STATUS_OK;
}

// The wall view: the count first (a view beyond the new count goes back to 0), then the view.
template <class G, typename P, int C>
XnStatus VirtualMapNode<G, P, C>::SetIntProperty(const XnChar* name, XnUInt64 value) {
    const bool views = std::strcmp(name, kWallViewsProperty) == 0, view = std::strcmp(name, kWallViewProperty) == 0;
    // Unknown names are turned away before the generating test, so they get the same status
    // whether or not the node runs.
    if (!views && !view) return refuseProperty(name);
    const std::string what = std::string("setting the ") + kind_ + " property " + name + " to " + std::to_string(value);
    if (this->generating()) return refuse(XN_STATUS_INVALID_OPERATION, what + " refused while generating");
    if (views) {
        // The range is tested on the 64-bit value, before the cast to int could cut a huge number
        // down to one that looks valid.
        if (value < 1 || value > static_cast<XnUInt64>(scene::kMaxWallViews)) {
            return refuse(XN_STATUS_BAD_PARAM, what + " refused: a wall has 1 to " +
                                                   std::to_string(scene::kMaxWallViews) + " virtual cameras");
        }
        view_.count = static_cast<int>(value);
        // With view 1 of 2 selected, a new count of 1 puts the view back to 0, so index stays
        // below count.
        if (view_.index >= view_.count) view_.index = 0;
        return XN_STATUS_OK;
    }
    // Views count from 0, so a wall of one view accepts only 0.
    if (value >= static_cast<XnUInt64>(view_.count)) {
        return refuse(XN_STATUS_BAD_PARAM,
                      what + " refused: the wall has " + std::to_string(view_.count) + " views (set WallViews first)");
    }
    view_.index = static_cast<int>(value);
    return XN_STATUS_OK;
}

template <class G, typename P, int C>
XnStatus VirtualMapNode<G, P, C>::GetIntProperty(const XnChar* name, XnUInt64& value) const {
    if (std::strcmp(name, kWallViewsProperty) == 0) {
        value = static_cast<XnUInt64>(view_.count);
    } else if (std::strcmp(name, kWallViewProperty) == 0) {
        value = static_cast<XnUInt64>(view_.index);
    } else {
        // An unknown name leaves value unset and, unlike a refused setting, prints nothing.
        return XN_STATUS_NO_SUCH_PROPERTY;
    }
    return XN_STATUS_OK;
}

// The member bodies live in this .cpp, so the two variants in use are instantiated here; other
// sources that use the node classes would otherwise fail to link. The last argument is the number
// of map elements per pixel: one depth value, or three colour bytes.
template class VirtualMapNode<xn::ModuleDepthGenerator, XnDepthPixel, 1>;
template class VirtualMapNode<xn::ModuleImageGenerator, XnUInt8, 3>;

// ---- VirtualDepth ----

const std::vector<XnMapOutputMode>& VirtualDepth::modes() const {
    static const std::vector<XnMapOutputMode> offered{{640, 480, 30}, {320, 240, 30}, {640, 480, 60}, {320, 240, 60}};
    return offered;
}

XnDepthPixel VirtualDepth::GetDeviceMaxDepth() { return scene::kMaxDepthMm; }

void VirtualDepth::GetFieldOfView(XnFieldOfView& fov) {
    fov.fHFOV = scene::VirtualRoom::horizontalFov();
    fov.fVFOV = scene::VirtualRoom::verticalFov();
}

// The properties third-party code reads from a structured-light camera's depth node to build its
// own projection, with the virtual camera's values:
// - ZPD, the reference ("zero plane") distance in mm, and ZPPS, the size in mm of one pixel of the
//   sensor's native 1280-column grid at that distance. At 640 columns a pixel is twice that, so
//   ZPD / (2 ZPPS) is the focal length in pixels at 640x480, the one the field of view gives.
// - LDDIS, the distance from the emitter to the camera in cm: the sensor model's baseline.
// - MaxShift, the largest disparity reading: the sensor model's 11 bits of 1/8 pixel steps.
// - ShadowValue and NoSampleValue: the depth written where the emitter's light cannot reach and
//   where nothing was measured; both are 0 here.
namespace {
constexpr XnUInt64 kZeroPlaneDistanceMm = 120;
// The largest number 11 bits can hold; in steps of 1/8 pixel it stands for 255.875 pixels.
constexpr XnUInt64 kMaxShift = 2047;
constexpr XnUInt64 kShadowValue = 0, kNoSampleValue = 0;
}  // namespace

XnStatus VirtualDepth::GetIntProperty(const XnChar* name, XnUInt64& value) const {
    if (std::strcmp(name, "ZPD") == 0) {
        value = kZeroPlaneDistanceMm;
    } else if (std::strcmp(name, "MaxShift") == 0) {
        value = kMaxShift;
    } else if (std::strcmp(name, "ShadowValue") == 0) {
        value = kShadowValue;
    } else if (std::strcmp(name, "NoSampleValue") == 0) {
        value = kNoSampleValue;
    } else {
        // The wall view properties are answered by the shared base, which also rejects the names
        // it does not know.
        return VirtualMapNode::GetIntProperty(name, value);
    }
    return XN_STATUS_OK;
}

XnStatus VirtualDepth::GetRealProperty(const XnChar* name, XnDouble& value) const {
    if (std::strcmp(name, "ZPPS") == 0) {
        // The formula above solved for ZPPS: a focal length of 600 pixels, for example, would give
        // 120 / 1200 = 0.1 mm.
        value = kZeroPlaneDistanceMm / (2.0 * scene::VirtualRoom::focalLengthPixels());
    } else if (std::strcmp(name, "LDDIS") == 0) {
        // Millimetres to centimetres; dividing by 10.0 keeps the fraction, so 75 mm would read as
        // 7.5.
        value = scene::kBaselineMm / 10.0;
    } else {
        return XN_STATUS_NO_SUCH_PROPERTY;
    }
    return XN_STATUS_OK;
}

// ---- VirtualImage ----

VirtualImage::VirtualImage() : VirtualMapNode(Stream::Image, "image") {}

const std::vector<XnMapOutputMode>& VirtualImage::modes() const {
    static const std::vector<XnMapOutputMode> offered{{640, 480, 30}, {320, 240, 30}};
    return offered;
}

// Keep this in step with afterTake(), which treats whatever is neither RGB24 nor Grayscale8 as
// YUV422.
XnBool VirtualImage::IsPixelFormatSupported(XnPixelFormat format) {
    return format == XN_PIXEL_FORMAT_RGB24 || format == XN_PIXEL_FORMAT_GRAYSCALE_8_BIT ||
           format == XN_PIXEL_FORMAT_YUV422;
}

XnStatus VirtualImage::SetPixelFormat(XnPixelFormat format) {
    if (!IsPixelFormatSupported(format)) {
        return refuse(XN_STATUS_INVALID_OPERATION, std::string("image pixel format ") + formatName(format) +
                                                       " refused; the image node offers RGB24, Grayscale8, YUV422");
    }
    if (format == format_) return XN_STATUS_OK;
    // Set before resizeMap(), because mapElements() takes the bytes per pixel from it. The old
    // picture is cleared, so bytes of the former format are not read as the new one.
    format_ = format;
    resizeMap();
    pixelFormatChanged_.raise();
    return XN_STATUS_OK;
}

// The base class counts three elements per pixel, which fits RGB24 only. At 640x480 this gives
// 921600 bytes for RGB24, 614400 for YUV422 and 307200 for Grayscale8.
size_t VirtualImage::mapElements() const {
    return static_cast<size_t>(mode().nXRes) * mode().nYRes * xnGetBytesPerPixelForPixelFormat(format_);
}

XnUInt8* VirtualImage::takeDestination() {
    if (format_ == XN_PIXEL_FORMAT_RGB24) return map();
    // The clock's colour frame has three bytes per pixel whatever format is selected, more than a
    // grey or YUV422 map can hold.
    rgb_.resize(static_cast<size_t>(mode().nXRes) * mode().nYRes * 3);
    return rgb_.data();
}

// Grey is BT.601 luma; YUV422 is OpenNI's byte order U Y0 V Y1, chroma from each pixel pair's mean.
void VirtualImage::afterTake() {
    if (format_ == XN_PIXEL_FORMAT_RGB24) return;
    const size_t pixels = static_cast<size_t>(mode().nXRes) * mode().nYRes;
    const XnUInt8* rgb = rgb_.data();
    XnUInt8* out = map();
    const auto luma = [](const XnUInt8* p) {
        // The weights add up to 256, so the shift by 8 divides by their sum and the 128 rounds to
        // nearest. White gives (256 * 255 + 128) >> 8 = 255, so the result fits a byte without
        // clamping.
        return static_cast<XnUInt8>((77 * p[0] + 150 * p[1] + 29 * p[2] + 128) >> 8);
    };
    if (format_ == XN_PIXEL_FORMAT_GRAYSCALE_8_BIT) {
        for (size_t i = 0; i < pixels; ++i) out[i] = luma(rgb + 3 * i);
        return;
    }
    const auto clamp = [](int v) { return static_cast<XnUInt8>(std::min(255, std::max(0, v))); };
    // Works on pairs of neighbours. Both offered widths are even, so a pair does not straddle two
    // rows and no pixel is left over.
    for (size_t i = 0; i + 1 < pixels; i += 2) {
        const XnUInt8* a = rgb + 3 * i;
        const XnUInt8* b = a + 3;
        const int r = a[0] + b[0], g = a[1] + b[1], bl = a[2] + b[2];  // sums of two
        // Two bytes per pixel: the pair starting at pixel i fills the four bytes from 2 * i.
        XnUInt8* q = out + 2 * i;
        // The shift is 9 rather than 8 because r, g and bl are sums of two pixels. The chroma
        // weights add up to zero, so a grey pair gives the neutral 128. For a pure blue pair bl is
        // 510, and 128 * 510 >> 9 is 127, which makes U 255.
        q[0] = clamp(128 + ((-43 * r - 85 * g + 128 * bl) >> 9));
        q[1] = luma(a);
        q[2] = clamp(128 + ((128 * r - 107 * g - 21 * bl) >> 9));
        q[3] = luma(b);
    }
}

// ---- VirtualDevice ----

XnBool VirtualDevice::IsCapabilitySupported(const XnChar* capability) {
    return std::strcmp(capability, XN_CAPABILITY_DEVICE_IDENTIFICATION) == 0;
}

XnStatus VirtualDevice::GetDeviceName(XnChar* buffer, XnUInt32& size) { return common::copyText(kName, buffer, size); }

XnStatus VirtualDevice::GetVendorSpecificData(XnChar* buffer, XnUInt32& size) {
    return common::copyText(common::kVendorName, buffer, size);  // the vendor, as a bridged camera gives it
}

// Prints its own line because the device node does not inherit VirtualNodeBase::refuse(). A null
// name is replaced, as printing a null pointer with %s is undefined.
XnStatus VirtualDevice::refuseSetting(const char* name) const {
    std::fprintf(
        stderr, "virtual camera: setting the device property %s refused: the virtual camera has no settable property\n",
        name ? name : "");
    return XN_STATUS_NO_SUCH_PROPERTY;
}

// The same string is the creation info of the Device tree, so a program can match a listed device
// with the node it created.
XnStatus VirtualDevice::GetSerialNumber(XnChar* buffer, XnUInt32& size) {
    return common::copyText(kSerial, buffer, size);
}

}  // namespace vcam
