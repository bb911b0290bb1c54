// The OpenNI 2 driver of the virtual room: one device, listed when the driver starts unless the
// control file says it is absent. The export macro needs XN_NEW and XN_DELETE, which Debian's
// headers use without defining.
#define XN_NEW(type, arg) new type(arg)
#define XN_DELETE(p) delete (p)

#include <cstring>

#include "RoomDevice.h"
#include "RoomSettings.h"

namespace room2 {

class RoomDriver : public oni::driver::DriverBase {
public:
    explicit RoomDriver(OniDriverServices* services) : DriverBase(services) {}

    OniStatus initialize(oni::driver::DeviceConnectedCallback connected,
                         oni::driver::DeviceDisconnectedCallback disconnected,
                         oni::driver::DeviceStateChangedCallback stateChanged, void* cookie) override {
        const OniStatus status = DriverBase::initialize(connected, disconnected, stateChanged, cookie);
        if (status != ONI_STATUS_OK) return status;
        settings_ = RoomSettings::fromEnvironment();
        if (!settings_.controlSays("absent")) deviceConnected(&info());
        return ONI_STATUS_OK;
    }

    oni::driver::DeviceBase* deviceOpen(const char* uri, const char*) override {
        if (!uri || std::strcmp(uri, RoomDevice::kUri) != 0 || settings_.controlSays("absent")) return nullptr;
        return new RoomDevice(settings_);
    }
    void deviceClose(oni::driver::DeviceBase* device) override { delete device; }
    OniStatus tryDevice(const char* uri) override {
        return uri && std::strcmp(uri, RoomDevice::kUri) == 0 ? ONI_STATUS_OK : ONI_STATUS_ERROR;
    }
    void shutdown() override {}

private:
    static const OniDeviceInfo& info() {
        static const OniDeviceInfo device = [] {
            OniDeviceInfo d{};
            std::strncpy(d.uri, RoomDevice::kUri, sizeof(d.uri) - 1);
            std::strncpy(d.vendor, RoomDevice::kVendor, sizeof(d.vendor) - 1);
            std::strncpy(d.name, RoomDevice::kName, sizeof(d.name) - 1);
            return d;
        }();
        return device;
    }
    RoomSettings settings_;
};

}  // namespace room2

ONI_EXPORT_DRIVER(room2::RoomDriver)
