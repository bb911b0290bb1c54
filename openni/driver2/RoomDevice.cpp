/*
 * Presents the virtual room to OpenNI 2 as a camera device with a depth stream and, if the
 * settings ask for it, a colour stream. RoomDevice lists the sensors and creates RoomStreams that
 * share its frame clock. A started stream is called back by the clock in produce(), which takes
 * the room's picture into the stream's own buffer, lets fill() scale it into an OpenNI frame and
 * raises that frame. lock_ guards the running state, the mirror flag and the buffers, and is never
 * held while subscribing, unsubscribing or raising a frame.
 */
#include "RoomDevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "VirtualRoom.h"

namespace driver2 {

namespace {

constexpr int kRoomWidth = scene::kWidth, kRoomHeight = scene::kHeight;

// T is taken from the argument and fixes how many bytes are written, so callers must pass exactly
// the type the property has. A larger buffer is accepted and *dataSize is cut down to the size
// used.
template <typename T>
OniStatus putValue(const T& value, void* data, int* dataSize) {
    if (!data || !dataSize || *dataSize < static_cast<int>(sizeof(T))) return ONI_STATUS_BAD_PARAMETER;
    std::memcpy(data, &value, sizeof(T));
    *dataSize = sizeof(T);
    return ONI_STATUS_OK;
}

OniStatus putText(const char* text, void* data, int* dataSize) {
    // The closing zero byte counts: a serial of 5 characters needs a buffer of 6.
    const int needed = static_cast<int>(std::strlen(text)) + 1;
    if (!data || !dataSize || *dataSize < needed) return ONI_STATUS_BAD_PARAMETER;
    std::memcpy(data, text, static_cast<size_t>(needed));
    *dataSize = needed;
    return ONI_STATUS_OK;
}

// Source pixel of the room for output pixel (x, y) of a width x height picture: the room scaled
// to fill the width, centred vertically. -1 when it falls outside the room.
int roomIndex(int x, int y, int width, int height, bool mirror) {
    const int column = mirror ? width - 1 - x : x;
    const int sx = column * kRoomWidth / width;
    // 2 * y + 1 - height is twice the distance of the row's centre from the middle of the picture,
    // which keeps the sum in whole numbers. For a 640x480 room shown at 1280x1024, row 512 gives
    // 240 + 1 * 640 / 2560 = 240, while row 0 gives 240 - 255 = -15, outside the room.
    const int sy = kRoomHeight / 2 + (2 * y + 1 - height) * kRoomWidth / (2 * width);
    if (sy < 0 || sy >= kRoomHeight) return -1;
    return sy * kRoomWidth + sx;
}

}  // namespace

// Used for both the device's sensor list and the stream's own mode, so the two agree.
OniVideoMode depthModeOf(const RoomSettings& settings) {
    return {settings.depthIn100um ? ONI_PIXEL_FORMAT_DEPTH_100_UM : ONI_PIXEL_FORMAT_DEPTH_1_MM, settings.depthWidth,
            settings.depthHeight, scene::kFps};
}

RoomStream::RoomStream(std::shared_ptr<vcam::FrameClock> clock, const RoomSettings& settings, int device,
                       OniSensorType type)
    : clock_(std::move(clock)), settings_(settings), device_(device), type_(type) {
    if (type == ONI_SENSOR_DEPTH) {
        mode_ = depthModeOf(settings);
    } else {
        mode_ = {ONI_PIXEL_FORMAT_RGB888, kRoomWidth, kRoomHeight, scene::kFps};
    }
    // The room's lens, at the scale this stream shows it.
    const double focal = scene::VirtualRoom::focalLengthPixels() * mode_.resolutionX / kRoomWidth;
    // The focal length grows with the output width, so the horizontal angle is the same at any
    // width: at half the width both parts of the fraction halve. The vertical angle follows the
    // shape of the output and includes rows that show nothing of the room.
    hfov_ = static_cast<float>(2 * std::atan(mode_.resolutionX / (2 * focal)));
    vfov_ = static_cast<float>(2 * std::atan(mode_.resolutionY / (2 * focal)));
    // The buffers have the room's size, not the output's, because the clock delivers whole room
    // pictures and fill() does the scaling.
    depth_.resize(static_cast<size_t>(kRoomWidth) * kRoomHeight);
    rgb_.resize(depth_.size() * 3);
}

// Unsubscribes a running stream, so the clock does not call produce() on a destroyed object.
RoomStream::~RoomStream() { stop(); }

OniStatus RoomStream::start() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (running_) return ONI_STATUS_OK;
        // Set before subscribing, so a second start() returns early instead of subscribing twice.
        running_ = true;
    }
    // Not under lock_: the clock runs produce(), which takes lock_, holding its own lock.
    const vcam::FrameClock::Token token =
        clock_->subscribe(type_ == ONI_SENSOR_DEPTH ? vcam::Stream::Depth : vcam::Stream::Image, [this] { produce(); });
    std::lock_guard<std::mutex> guard(lock_);
    token_ = token;
    return ONI_STATUS_OK;
}

void RoomStream::stop() {
    vcam::FrameClock::Token token = 0;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!running_) return;
        running_ = false;
        token = token_;
    }
    // Waits for a frame in progress; produce() must not be holding lock_ meanwhile.
    clock_->unsubscribe(token);
}

int RoomStream::getRequiredFrameSize() { return mode_.resolutionX * mode_.resolutionY * bytesPerPixel(); }

// Called with lock_ held, so the mirror flag and the picture cannot change halfway through a
// frame. Pixels outside the room become 0, which is no reading in depth and black in colour.
void RoomStream::fill(void* destination) {
    const int width = mode_.resolutionX, height = mode_.resolutionY;
    if (type_ == ONI_SENSOR_DEPTH) {
        auto* out = static_cast<uint16_t*>(destination);
        const int scale = settings_.depthIn100um ? 10 : 1;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const int index = roomIndex(x, y, width, height, mirror_);
                // In units of 100 um, 2500 mm becomes 25000, but 7000 mm would be 70000 and
                // overflow 16 bits, so it is capped at 65535.
                out[y * width + x] = index < 0 ? 0 : static_cast<uint16_t>(std::min(65535, depth_[index] * scale));
            }
        }
    } else {
        auto* out = static_cast<uint8_t*>(destination);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const int index = roomIndex(x, y, width, height, mirror_);
                for (int c = 0; c < 3; ++c) out[(y * width + x) * 3 + c] = index < 0 ? 0 : rgb_[index * 3 + c];
            }
        }
    }
}

// Runs on the clock's call. From acquireFrame() on, each way out must release the frame once, or
// the stream's frames would leak.
void RoomStream::produce() {
    // Unplugged: no frames at all, as from a camera whose cable was pulled.
    if (settings_.unplugged(device_)) return;
    OniFrame* frame = getServices().acquireFrame();
    if (!frame) return;
    uint64_t timestamp = 0;
    {
        std::lock_guard<std::mutex> guard(lock_);
        const vcam::Stream stream = type_ == ONI_SENSOR_DEPTH ? vcam::Stream::Depth : vcam::Stream::Image;
        void* room = type_ == ONI_SENSOR_DEPTH ? static_cast<void*>(depth_.data()) : static_cast<void*>(rgb_.data());
        const uint32_t id = clock_->take(stream, frameId_, room, false, &timestamp);
        // An id of 0 or the id of the last frame means there is no new picture to raise; the frame
        // goes back unused.
        if (id == 0 || id == frameId_) {
            getServices().releaseFrame(frame);
            return;
        }
        frameId_ = id;
        fill(frame->data);
    }
    frame->dataSize = getRequiredFrameSize();
    frame->sensorType = type_;
    frame->timestamp = timestamp;
    frame->frameIndex = static_cast<int>(frameId_);
    frame->width = mode_.resolutionX;
    frame->height = mode_.resolutionY;
    frame->videoMode = mode_;
    frame->croppingEnabled = FALSE;
    frame->cropOriginX = 0;
    frame->cropOriginY = 0;
    // fill() writes rows without padding, so the stride is just the width in bytes.
    frame->stride = mode_.resolutionX * bytesPerPixel();
    // Raised after lock_ is released: a listener that asks for the mirroring property from its
    // callback would otherwise block on the same mutex.
    raiseNewFrame(frame);
    getServices().releaseFrame(frame);
}

// Must list the same properties as getProperty(); the depth limits exist for the depth stream
// only.
OniBool RoomStream::isPropertySupported(int propertyId) {
    switch (propertyId) {
    case ONI_STREAM_PROPERTY_VIDEO_MODE:
    case ONI_STREAM_PROPERTY_HORIZONTAL_FOV:
    case ONI_STREAM_PROPERTY_VERTICAL_FOV:
    case ONI_STREAM_PROPERTY_MIRRORING:
    case ONI_STREAM_PROPERTY_STRIDE: return TRUE;
    case ONI_STREAM_PROPERTY_MAX_VALUE:
    case ONI_STREAM_PROPERTY_MIN_VALUE: return type_ == ONI_SENSOR_DEPTH;
    default: return FALSE;
    }
}

OniStatus RoomStream::getProperty(int propertyId, void* data, int* dataSize) {
    const int unit = settings_.depthIn100um ? 10 : 1;
    switch (propertyId) {
    case ONI_STREAM_PROPERTY_VIDEO_MODE: return putValue(mode_, data, dataSize);
    case ONI_STREAM_PROPERTY_HORIZONTAL_FOV: return putValue(hfov_, data, dataSize);
    case ONI_STREAM_PROPERTY_VERTICAL_FOV: return putValue(vfov_, data, dataSize);
    case ONI_STREAM_PROPERTY_STRIDE: return putValue(mode_.resolutionX * bytesPerPixel(), data, dataSize);
    case ONI_STREAM_PROPERTY_MIRRORING: {
        std::lock_guard<std::mutex> guard(lock_);
        // Without the cast, T would follow the type of mirror_ rather than the property's OniBool.
        return putValue(static_cast<OniBool>(mirror_), data, dataSize);
    }
    case ONI_STREAM_PROPERTY_MAX_VALUE:
        if (type_ != ONI_SENSOR_DEPTH) break;
        // Given in the stream's own unit: a limit of 5000 mm would be reported as 50000 in units
        // of 100 um.
        return putValue(static_cast<int>(scene::kMaxDepthMm) * unit, data, dataSize);
    case ONI_STREAM_PROPERTY_MIN_VALUE:
        if (type_ != ONI_SENSOR_DEPTH) break;
        return putValue(0, data, dataSize);
    default: break;
    }
    return ONI_STATUS_NOT_SUPPORTED;
}

OniStatus RoomStream::setProperty(int propertyId, const void* data, int dataSize) {
    // The size must match exactly here, unlike in getProperty(). The new value takes effect with
    // the next frame filled.
    if (propertyId == ONI_STREAM_PROPERTY_MIRRORING && data && dataSize == sizeof(OniBool)) {
        std::lock_guard<std::mutex> guard(lock_);
        mirror_ = *static_cast<const OniBool*>(data) != FALSE;
        return ONI_STATUS_OK;
    }
    if (propertyId == ONI_STREAM_PROPERTY_VIDEO_MODE && data && dataSize == sizeof(OniVideoMode)) {
        // One mode per stream: setting it is accepted only when nothing changes.
        const auto* mode = static_cast<const OniVideoMode*>(data);
        const bool same = mode->pixelFormat == mode_.pixelFormat && mode->resolutionX == mode_.resolutionX &&
                          mode->resolutionY == mode_.resolutionY && mode->fps == mode_.fps;
        return same ? ONI_STATUS_OK : ONI_STATUS_NOT_SUPPORTED;
    }
    return ONI_STATUS_NOT_SUPPORTED;
}

// Number 1 keeps the plain names; number 2 gets "-2" after the URI and serial and " 2" after the
// name, so several devices stay distinct.
RoomIdentity RoomIdentity::of(int number) {
    if (number == 1) return {1, RoomDevice::kUri, RoomDevice::kName, RoomDevice::kSerial};
    const std::string suffix = std::to_string(number);
    return {number, std::string(RoomDevice::kUri) + "-" + suffix, std::string(RoomDevice::kName) + " " + suffix,
            std::string(RoomDevice::kSerial) + "-" + suffix};
}

// Rebuilds each identity from 1 to count and compares URIs. Numbers start at 1, which leaves 0 for
// an unknown or null URI.
int RoomIdentity::numberOf(const char* uri, int count) {
    for (int number = 1; uri && number <= count; ++number) {
        if (of(number).uri == uri) return number;
    }
    return 0;
}

RoomDevice::RoomDevice(const RoomSettings& settings, const RoomIdentity& identity)
    : settings_(settings), identity_(identity), clock_(vcam::FrameClock::acquire()) {
    // sensors_ keeps pointers into the two mode vectors, so both are filled first and must not
    // grow afterwards, as that could move their contents.
    depthModes_.push_back(depthModeOf(settings));
    colorModes_.push_back({ONI_PIXEL_FORMAT_RGB888, kRoomWidth, kRoomHeight, scene::kFps});
    sensors_.push_back({ONI_SENSOR_DEPTH, 1, depthModes_.data()});
    if (settings.color) sensors_.push_back({ONI_SENSOR_COLOR, 1, colorModes_.data()});
}

// Hands out the device's own array, which stays valid only as long as the device and must not be
// freed by the caller.
OniStatus RoomDevice::getSensorInfoList(OniSensorInfo** sensors, int* count) {
    *sensors = sensors_.data();
    *count = static_cast<int>(sensors_.size());
    return ONI_STATUS_OK;
}

oni::driver::StreamBase* RoomDevice::createStream(OniSensorType type) {
    if (type == ONI_SENSOR_DEPTH || (type == ONI_SENSOR_COLOR && settings_.color)) {
        // The caller owns the stream until it gives it back to destroyStream(). The stream holds
        // its own share of the clock, and its number lets produce() tell whether this very device
        // is unplugged.
        return new RoomStream(clock_, settings_, identity_.number, type);
    }
    return nullptr;
}

void RoomDevice::destroyStream(oni::driver::StreamBase* stream) { delete stream; }

OniBool RoomDevice::isPropertySupported(int propertyId) { return propertyId == ONI_DEVICE_PROPERTY_SERIAL_NUMBER; }

OniStatus RoomDevice::getProperty(int propertyId, void* data, int* dataSize) {
    if (propertyId == ONI_DEVICE_PROPERTY_SERIAL_NUMBER) return putText(identity_.serial.c_str(), data, dataSize);
    return ONI_STATUS_NOT_SUPPORTED;
}

}  // namespace driver2
