/*
 * Presents an OpenNI 2 device and its depth and colour streams as OpenNI 1 nodes with one fixed
 * output mode, 640x480 at 30 fps. A map node's open creates the stream, picks a sensor mode and
 * registers the node as frame listener; frames flow only after startGenerating. From then on
 * libOpenNI2 calls onNewFrame on its own thread, which converts each usable frame into pending_,
 * and UpdateData copies the newest one into map_ for the reader. The two sides meet under lock_,
 * which is released before a listener is raised.
 */
#include "BridgeNodes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "NodeDescription.h"
#include "Oni2Reason.h"

namespace bridge {

namespace {

// A device that does not say: the usual structured-light lens (58 x 45 degrees).
constexpr double kDefaultHfov = 1.0144, kDefaultVfov = 0.7898;

}  // namespace

// ---- Device ----

XnBool BridgedDevice::IsCapabilitySupported(const XnChar* capability) {
    return std::strcmp(capability, XN_CAPABILITY_DEVICE_IDENTIFICATION) == 0;
}

XnStatus BridgedDevice::GetDeviceName(XnChar* buffer, XnUInt32& size) {
    return common::copyText(device_->getDeviceInfo().getName(), buffer, size);
}

XnStatus BridgedDevice::GetVendorSpecificData(XnChar* buffer, XnUInt32& size) {
    return common::copyText(device_->getDeviceInfo().getVendor(), buffer, size);
}

// The device's serial number when its driver gives one, else its URI (which names it uniquely).
XnStatus BridgedDevice::GetSerialNumber(XnChar* buffer, XnUInt32& size) {
    char serial[ONI_MAX_STR] = {};
    // One byte less than the buffer, so the zero fill leaves a terminator even when the driver
    // uses the full length.
    int length = sizeof(serial) - 1;
    if (device_->getProperty(ONI_DEVICE_PROPERTY_SERIAL_NUMBER, serial, &length) == openni::STATUS_OK && serial[0]) {
        return common::copyText(serial, buffer, size);
    }
    return common::copyText(device_->getDeviceInfo().getUri(), buffer, size);
}

// ---- Map nodes ----

template <class G, typename P, int C>
BridgedMapNode<G, P, C>::~BridgedMapNode() {
    close();
}

// libOpenNI2 waits for a frame callback in progress when the listener goes. The kinds of node
// call this first in their own destructors: a callback must never reach a half-destroyed node.
template <class G, typename P, int C>
void BridgedMapNode<G, P, C>::close() {
    // Also the way out when open failed before the stream existed, and on the second call from the
    // base destructor.
    if (!stream_.isValid()) return;
    stream_.removeNewFrameListener(this);
    stream_.stop();
    stream_.destroy();
}

// On failure `why` holds the reason and the node is good only for deletion; its destructor
// destroys a stream already created. Keeping device_ shared holds the device open for as long as
// the stream needs it.
template <class G, typename P, int C>
bool BridgedMapNode<G, P, C>::open(std::shared_ptr<openni::Device> device, openni::SensorType sensor,
                                   std::string& why) {
    device_ = std::move(device);
    if (!device_->hasSensor(sensor)) {
        why = "the device has no such stream";
        return false;
    }
    const openni::Status status = stream_.create(*device_, sensor);
    if (status != openni::STATUS_OK) {
        why = oni2Reason(status);
        return false;
    }
    if (!chooseMode(why)) return false;
    // Mirroring as the device has it; the bridge flips only what the device cannot.
    deviceMirrors_ = stream_.isPropertySupported(openni::STREAM_PROPERTY_MIRRORING);
    mirror_ = deviceMirrors_ && stream_.getMirroringEnabled();
    // Comes last, so a callback finds the resampler and mirror state already set, and a failed
    // open leaves no listener behind.
    stream_.addNewFrameListener(this);
    return true;
}

// The device's mode nearest to what the node gives: one this node converts, 30 fps, then 640x480,
// then the nearest size. A device that cannot change modes (a recording) keeps its own.
template <class G, typename P, int C>
bool BridgedMapNode<G, P, C>::chooseMode(std::string& why) {
    const openni::VideoMode current = stream_.getVideoMode();
    const openni::Array<openni::VideoMode>& modes = stream_.getSensorInfo().getSupportedVideoModes();
    // Lower is better. The 1 << 40 penalty outweighs any difference in area, so the rate decides
    // first: 320x240 at 30 fps costs 307200 - 76800 = 230400 and beats 640x480 at 60 fps. At 30
    // fps it also beats 1280x1024, which costs 1003520.
    auto cost = [](const openni::VideoMode& m) {
        const long area = static_cast<long>(m.getResolutionX()) * m.getResolutionY();
        return (m.getFps() == 30 ? 0L : 1L << 40) + std::labs(area - static_cast<long>(kOutWidth) * kOutHeight);
    };
    int best = -1;
    for (int i = 0; i < modes.getSize(); ++i) {
        // The strict comparison keeps the first listed of equally good modes.
        if (convertible(modes[i]) && (best < 0 || cost(modes[i]) < cost(modes[best]))) best = i;
    }
    openni::VideoMode chosen = current;
    // The device is switched only for a real gain; a current mode that costs the same stays. If
    // the switch is refused, `chosen` is still the current mode, and the check below decides
    // whether that will do.
    if (best >= 0 && (!convertible(current) || cost(modes[best]) < cost(current))) {
        if (stream_.setVideoMode(modes[best]) == openni::STATUS_OK) chosen = modes[best];
    }
    if (!convertible(chosen)) {
        why = "no mode the bridge converts (depth in mm or 100 um, colour RGB888)";
        return false;
    }
    resampler_ = std::make_unique<Resampler>(chosen.getResolutionX(), chosen.getResolutionY());
    return true;
}

template <class G, typename P, int C>
XnBool BridgedMapNode<G, P, C>::IsCapabilitySupported(const XnChar* capability) {
    return std::strcmp(capability, XN_CAPABILITY_MIRROR) == 0;
}

template <class G, typename P, int C>
XnStatus BridgedMapNode<G, P, C>::startGenerating() {
    const openni::Status status = stream_.start();
    if (status == openni::STATUS_OK) return XN_STATUS_OK;
    std::fprintf(stderr, "OpenNI 2 bridge: the stream did not start: %s\n", oni2Reason(status).c_str());
    return XN_STATUS_DEVICE_NOT_CONNECTED;
}

template <class G, typename P, int C>
void BridgedMapNode<G, P, C>::stopGenerating() {
    stream_.stop();
}

template <class G, typename P, int C>
void BridgedMapNode<G, P, C>::onNewFrame(openni::VideoStream& stream) {
    openni::VideoFrameRef frame;
    if (stream.readFrame(&frame) != openni::STATUS_OK || !frame.isValid()) return;
    {
        // Held through the conversion, because SetMirror changes mirror_ and UpdateData reads
        // pending_ from other threads.
        std::lock_guard<std::mutex> guard(lock_);
        // The device may change its mode under us (another program, a recording's next part).
        if (!convertible(frame.getVideoMode())) return;
        if (frame.getWidth() != frame.getVideoMode().getResolutionX() ||
            frame.getHeight() != frame.getVideoMode().getResolutionY()) {
            return;  // cropped: not a whole picture
        }
        // A resampler fits one source size, so a change from 640x480 to 320x240, say, needs a new
        // one before converting.
        if (!resampler_ || resampler_->sourceWidth() != frame.getWidth() ||
            resampler_->sourceHeight() != frame.getHeight()) {
            resampler_ = std::make_unique<Resampler>(frame.getWidth(), frame.getHeight());
        }
        // Same size as map_, which UpdateData relies on when it copies all of pending_ there.
        pending_.resize(map_.size());
        convert(frame, mirror_ && !deviceMirrors_, pending_.data());
        ++pendingId_;
        pendingTimestamp_ = frame.getTimestamp();
    }
    // Raised without lock_: a handler may call IsNewDataAvailable or UpdateData at once, and
    // locking this mutex twice on one thread would deadlock.
    this->newData_.raise();
}

template <class G, typename P, int C>
XnBool BridgedMapNode<G, P, C>::IsNewDataAvailable(XnUInt64& timestamp) {
    std::lock_guard<std::mutex> guard(lock_);
    // Zero means no frame has arrived yet; equal ids mean UpdateData has already taken the newest
    // one.
    if (pendingId_ == 0 || pendingId_ == frameId_) return FALSE;
    timestamp = pendingTimestamp_;
    return TRUE;
}

// Copied, not swapped: the map OpenNI was handed stays where it is.
template <class G, typename P, int C>
XnStatus BridgedMapNode<G, P, C>::UpdateData() {
    std::lock_guard<std::mutex> guard(lock_);
    // Only the newest frame is kept: if frames 6 and 7 arrive after 5 was taken, frameId_ goes
    // from 5 to 7. With nothing new the old map stays and the call still succeeds.
    if (pendingId_ != 0 && pendingId_ != frameId_) {
        std::copy(pending_.begin(), pending_.end(), map_.begin());
        frameId_ = pendingId_;
        timestamp_ = pendingTimestamp_;
    }
    return XN_STATUS_OK;
}

template <class G, typename P, int C>
XnStatus BridgedMapNode<G, P, C>::GetSupportedMapOutputModes(XnMapOutputMode modes[], XnUInt32& count) {
    // `count` is the room in `modes` on entry and the number written on return.
    if (count < 1) return XN_STATUS_OUTPUT_BUFFER_OVERFLOW;
    modes[0] = {kOutWidth, kOutHeight, 30};
    count = 1;
    return XN_STATUS_OK;
}

template <class G, typename P, int C>
XnStatus BridgedMapNode<G, P, C>::SetMapOutputMode(const XnMapOutputMode& mode) {
    if (mode.nXRes == kOutWidth && mode.nYRes == kOutHeight && mode.nFPS == 30) return XN_STATUS_OK;
    std::fprintf(stderr, "OpenNI 2 bridge: mode %ux%u at %u fps refused; the bridge offers 640x480 at 30 fps\n",
                 mode.nXRes, mode.nYRes, mode.nFPS);
    return XN_STATUS_BAD_PARAM;
}

template <class G, typename P, int C>
XnStatus BridgedMapNode<G, P, C>::GetMapOutputMode(XnMapOutputMode& mode) {
    mode = {kOutWidth, kOutHeight, 30};
    return XN_STATUS_OK;
}

template <class G, typename P, int C>
XnStatus BridgedMapNode<G, P, C>::SetMirror(XnBool mirror) {
    const bool wanted = mirror != FALSE;
    bool changed = false;
    {
        // Released before the device is called below, so a slow driver call does not hold up
        // onNewFrame.
        std::lock_guard<std::mutex> guard(lock_);
        changed = wanted != mirror_;
        mirror_ = wanted;
    }
    if (deviceMirrors_ && stream_.setMirroringEnabled(wanted) != openni::STATUS_OK) {
        std::lock_guard<std::mutex> guard(lock_);
        deviceMirrors_ = false;  // from now on the bridge flips
    }
    // Raised outside lock_, since a handler may call IsMirrored, which takes it. Setting the same
    // value again raises nothing.
    if (changed) this->mirrorChanged_.raise();
    return XN_STATUS_OK;
}

template <class G, typename P, int C>
XnBool BridgedMapNode<G, P, C>::IsMirrored() {
    std::lock_guard<std::mutex> guard(lock_);
    return mirror_;
}

// The template's members are defined in this .cpp, so the code for other files must be
// instantiated here; a map node with other template arguments needs its own line.
template class BridgedMapNode<xn::ModuleDepthGenerator, XnDepthPixel, 1>;
template class BridgedMapNode<xn::ModuleImageGenerator, XnUInt8, 3>;

// ---- Depth ----

bool BridgedDepth::convertible(const openni::VideoMode& mode) const {
    // Both formats hold 16-bit values, as the cast in convert requires. A format added here needs
    // its divisor in convert and GetDeviceMaxDepth.
    return mode.getPixelFormat() == openni::PIXEL_FORMAT_DEPTH_1_MM ||
           mode.getPixelFormat() == openni::PIXEL_FORMAT_DEPTH_100_UM;
}

void BridgedDepth::convert(const openni::VideoFrameRef& frame, bool mirror, XnDepthPixel* out) const {
    // OpenNI 1 depth is in millimetres: 10000 units of 100 um are 1000 mm.
    const int divisor = frame.getVideoMode().getPixelFormat() == openni::PIXEL_FORMAT_DEPTH_100_UM ? 10 : 1;
    resampler_->depth(static_cast<const uint16_t*>(frame.getData()), frame.getStrideInBytes(), divisor, mirror, out);
}

XnDepthPixel BridgedDepth::GetDeviceMaxDepth() {
    const int divisor = stream_.getVideoMode().getPixelFormat() == openni::PIXEL_FORMAT_DEPTH_100_UM ? 10 : 1;
    const int max = stream_.getMaxPixelValue();
    // Converted to millimetres and capped to what a 16-bit pixel holds: a maximum of 65535 in 100
    // um units gives 6553. A stream that reports no maximum gets 10000, or 10 m.
    return static_cast<XnDepthPixel>(max > 0 ? std::min(65535, max / divisor) : 10000);
}

void BridgedDepth::GetFieldOfView(XnFieldOfView& fov) {
    double hfov = stream_.getHorizontalFieldOfView(), vfov = stream_.getVerticalFieldOfView();
    // Written as a negation so that NaN fails too. One bad angle replaces both, so that the pair
    // belongs to one lens.
    if (!(hfov > 0 && vfov > 0)) {
        hfov = kDefaultHfov;
        vfov = kDefaultVfov;
    }
    // From the stream's mode, not the callback's resampler, which another thread may replace.
    const openni::VideoMode mode = stream_.getVideoMode();
    Resampler(mode.getResolutionX(), mode.getResolutionY()).fieldOfView(hfov, vfov, fov.fHFOV, fov.fVFOV);
}

// ---- Image ----

bool BridgedImage::convertible(const openni::VideoMode& mode) const {
    return mode.getPixelFormat() == openni::PIXEL_FORMAT_RGB888;
}

// Called by onNewFrame with lock_ held, after it has checked the format and fitted resampler_ to
// the frame.
void BridgedImage::convert(const openni::VideoFrameRef& frame, bool mirror, XnUInt8* out) const {
    resampler_->rgb(static_cast<const uint8_t*>(frame.getData()), frame.getStrideInBytes(), mirror, out);
}

XnStatus BridgedImage::SetPixelFormat(XnPixelFormat format) {
    if (format == XN_PIXEL_FORMAT_RGB24) return XN_STATUS_OK;
    std::fprintf(stderr, "OpenNI 2 bridge: image format %d refused; the bridge offers RGB24\n",
                 static_cast<int>(format));
    return XN_STATUS_BAD_PARAM;
}

}  // namespace bridge
