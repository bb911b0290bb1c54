// The OpenNI 2 driver of the virtual room: its devices (one unless SNOWSCENE_ROOM_DEVICES says
// more), each listed while the control file does not say it is absent (a watcher tells OpenNI 2
// when one comes and goes, as USB hot-plug does for a real camera). The export macro needs XN_NEW
// and XN_DELETE, which Debian's headers use without defining.
#define XN_NEW(type, arg) new type(arg)
#define XN_DELETE(p) delete (p)

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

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
        for (int number = 1; number <= settings_.devices; ++number) {
            const RoomIdentity identity = RoomIdentity::of(number);
            OniDeviceInfo info{};
            std::strncpy(info.uri, identity.uri.c_str(), sizeof(info.uri) - 1);
            std::strncpy(info.vendor, RoomDevice::kVendor, sizeof(info.vendor) - 1);
            std::strncpy(info.name, identity.name.c_str(), sizeof(info.name) - 1);
            infos_.push_back(info);
        }
        present_.assign(infos_.size(), false);
        updatePresence();
        if (!settings_.controlPath.empty()) watcher_ = std::thread([this] { watch(); });
        return ONI_STATUS_OK;
    }

    oni::driver::DeviceBase* deviceOpen(const char* uri, const char*) override {
        const int number = RoomIdentity::numberOf(uri, settings_.devices);
        if (number == 0 || settings_.unplugged(number) || settings_.controlSays("busy")) return nullptr;
        // Read again: a process may open the device as one kind of camera, then as another.
        return new RoomDevice(RoomSettings::fromEnvironment(), RoomIdentity::of(number));
    }
    void deviceClose(oni::driver::DeviceBase* device) override { delete device; }
    OniStatus tryDevice(const char* uri) override {
        return RoomIdentity::numberOf(uri, settings_.devices) != 0 ? ONI_STATUS_OK : ONI_STATUS_ERROR;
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
            updatePresence();
        }
    }

    // Tells OpenNI 2 of every device that came or went, in listing order.
    void updatePresence() {
        const int count = static_cast<int>(infos_.size());
        for (int i = 0; i < count; ++i) {
            const int index = settings_.listedInReverse ? count - 1 - i : i;
            const bool present = !settings_.unplugged(index + 1);
            if (present == present_[index]) continue;
            present_[index] = present;
            if (present) {
                deviceConnected(&infos_[index]);
            } else {
                deviceDisconnected(&infos_[index]);
            }
        }
    }

    RoomSettings settings_;
    std::vector<OniDeviceInfo> infos_;  // device N at N - 1; made before OpenNI 2 hears of any
    std::vector<bool> present_;         // the watcher's, once it runs
    std::thread watcher_;
    std::mutex stopLock_;
    std::condition_variable stopSignal_;
    bool stopping_ = false;
};

}  // namespace driver2

ONI_EXPORT_DRIVER(driver2::RoomDriver)
