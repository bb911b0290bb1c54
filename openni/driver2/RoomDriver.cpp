// The OpenNI 2 driver of the virtual room: one device, listed while the control file does not
// say it is absent (a watcher tells OpenNI 2 when it comes and goes, as USB hot-plug does for a
// real camera). The export macro needs XN_NEW and XN_DELETE, which Debian's headers use without
// defining.
#define XN_NEW(type, arg) new type(arg)
#define XN_DELETE(p) delete (p)

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "RoomDevice.h"
#include "RoomSettings.h"

namespace driver2 {

class RoomDriver : public oni::driver::DriverBase {
public:
    explicit RoomDriver(OniDriverServices* services) : DriverBase(services) {}

    OniStatus initialize(oni::driver::DeviceConnectedCallback connected,
                         oni::driver::DeviceDisconnectedCallback disconnected,
                         oni::driver::DeviceStateChangedCallback stateChanged, void* cookie) override {
        const OniStatus status = DriverBase::initialize(connected, disconnected, stateChanged, cookie);
        if (status != ONI_STATUS_OK) return status;
        settings_ = RoomSettings::fromEnvironment();
        present_ = !settings_.controlSays("absent");
        if (present_) deviceConnected(&info());
        if (!settings_.controlPath.empty()) watcher_ = std::thread([this] { watch(); });
        return ONI_STATUS_OK;
    }

    oni::driver::DeviceBase* deviceOpen(const char* uri, const char*) override {
        if (!uri || std::strcmp(uri, RoomDevice::kUri) != 0 || settings_.controlSays("absent") ||
            settings_.controlSays("busy")) {
            return nullptr;
        }
        // Read again: a process may open the device as one kind of camera, then as another.
        return new RoomDevice(RoomSettings::fromEnvironment());
    }
    void deviceClose(oni::driver::DeviceBase* device) override { delete device; }
    OniStatus tryDevice(const char* uri) override {
        return uri && std::strcmp(uri, RoomDevice::kUri) == 0 ? ONI_STATUS_OK : ONI_STATUS_ERROR;
    }
    void shutdown() override {
        {
            std::lock_guard<std::mutex> guard(stopLock_);
            stopping_ = true;
        }
        stopSignal_.notify_all();
        if (watcher_.joinable()) watcher_.join();
    }

private:
    // Plugging and unplugging, seen within a tenth of a second.
    void watch() {
        std::unique_lock<std::mutex> guard(stopLock_);
        while (!stopSignal_.wait_for(guard, std::chrono::milliseconds(100), [this] { return stopping_; })) {
            const bool present = !settings_.controlSays("absent");
            if (present == present_) continue;
            present_ = present;
            if (present) {
                deviceConnected(&info());
            } else {
                deviceDisconnected(&info());
            }
        }
    }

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
    bool present_ = false;  // the watcher's, once it runs
    std::thread watcher_;
    std::mutex stopLock_;
    std::condition_variable stopSignal_;
    bool stopping_ = false;
};

}  // namespace driver2

ONI_EXPORT_DRIVER(driver2::RoomDriver)
