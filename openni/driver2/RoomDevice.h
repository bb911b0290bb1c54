// The virtual room as an OpenNI 2 device: a depth stream (size and units as RoomSettings say)
// and, unless switched off, a 640x480 RGB888 colour stream, both 30 fps from the process's one
// FrameClock (every device and stream opened in one process shows the same frames).
// A depth size other than the room's 640x480 shows the room at the scale that fills the width,
// centred (rows beyond the room read 0), as a sensor with another lens would.
#pragma once

#include <Driver/OniDriverAPI.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "FrameClock.h"
#include "RoomSettings.h"

namespace driver2 {

class RoomStream : public oni::driver::StreamBase {
public:
    RoomStream(std::shared_ptr<vcam::FrameClock> clock, const RoomSettings& settings, int device, OniSensorType type);
    ~RoomStream() override;

    OniStatus start() override;
    void stop() override;
    int getRequiredFrameSize() override;
    OniStatus getProperty(int propertyId, void* data, int* dataSize) override;
    OniStatus setProperty(int propertyId, const void* data, int dataSize) override;
    OniBool isPropertySupported(int propertyId) override;

    const OniVideoMode& mode() const { return mode_; }

private:
    void produce();  // on the clock's thread
    int bytesPerPixel() const { return mode_.pixelFormat == ONI_PIXEL_FORMAT_RGB888 ? 3 : 2; }
    void fill(void* destination);

    const std::shared_ptr<vcam::FrameClock> clock_;
    const RoomSettings settings_;
    const int device_;  // the device's number, for its own unplugging
    const OniSensorType type_;
    OniVideoMode mode_;
    float hfov_, vfov_;
    std::mutex lock_;  // guards the fields below between the clock's thread and the caller's
    bool running_ = false;
    bool mirror_ = false;
    vcam::FrameClock::Token token_ = 0;
    uint32_t frameId_ = 0;
    std::vector<uint16_t> depth_;  // the room's frame, 640x480
    std::vector<uint8_t> rgb_;
};

// Device `number` (1 first) of the driver, as OpenNI 2 lists it: the first keeps the one
// device's names, the others add their number (URI snowscene://virtual-room-2, name
// "Virtual room 2", serial SNOWSCENE-ROOM-2-2).
struct RoomIdentity {
    int number = 1;
    std::string uri, name, serial;

    static RoomIdentity of(int number);
    // The number of the device at `uri` among the first `count`; 0 for none.
    static int numberOf(const char* uri, int count);
};

class RoomDevice : public oni::driver::DeviceBase {
public:
    RoomDevice(const RoomSettings& settings, const RoomIdentity& identity);
    OniStatus getSensorInfoList(OniSensorInfo** sensors, int* count) override;
    oni::driver::StreamBase* createStream(OniSensorType type) override;
    void destroyStream(oni::driver::StreamBase* stream) override;
    OniStatus getProperty(int propertyId, void* data, int* dataSize) override;
    OniBool isPropertySupported(int propertyId) override;

    static constexpr const char* kUri = "snowscene://virtual-room";
    static constexpr const char* kVendor = "Snowscene";
    static constexpr const char* kName = "Virtual room";
    static constexpr const char* kSerial = "SNOWSCENE-ROOM-2";

private:
    const RoomSettings settings_;
    const RoomIdentity identity_;
    const std::shared_ptr<vcam::FrameClock> clock_;
    std::vector<OniVideoMode> depthModes_, colorModes_;
    std::vector<OniSensorInfo> sensors_;
};

// The depth stream's mode under `settings`.
OniVideoMode depthModeOf(const RoomSettings& settings);

}  // namespace driver2
