// libOpenNI2 for the bridge: started on first use and kept for the life of the process, since
// starting it (loading its drivers, a USB scan) costs a quarter of a second and OpenNI 1 lists
// nodes many times per open, and since it cannot be shut down safely (see the .cpp); its drivers
// keep the device list current (hot-plug). Devices are opened once per URI and shared by the
// nodes that hang on them.
#pragma once

#include <OpenNI.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace bridge {

class Oni2Runtime {
public:
    // The module's runtime; null (with one line on stderr, once) when libOpenNI2 cannot start.
    static Oni2Runtime* instance();

    // Devices libOpenNI2 lists now.
    std::vector<openni::DeviceInfo> devices();

    // The open device for `uri`, shared while anyone holds it; null when it cannot be opened, with
    // libOpenNI2's reason in `why`.
    std::shared_ptr<openni::Device> open(const std::string& uri, std::string& why);
    // The device for `uri` if some node holds it open now.
    std::shared_ptr<openni::Device> openedAlready(const std::string& uri);

private:
    Oni2Runtime() = default;
    std::mutex lock_;
    std::map<std::string, std::weak_ptr<openni::Device>> opened_;
};

}  // namespace bridge
