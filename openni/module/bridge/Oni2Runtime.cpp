#include "Oni2Runtime.h"

#include <cstdio>

#include "Oni2Reason.h"

namespace bridge {

Oni2Runtime* Oni2Runtime::instance() {
    // One per process, as OpenNI 2 itself is, and never shut down: at exit the libraries' own
    // static objects go in an order nobody controls, and shutting libOpenNI2 down from ours then
    // crashed the program (status 139 after a normal exit). Started again after a full shutdown,
    // libOpenNI2 crashed too, so it is not shut down between uses either.
    static Oni2Runtime* const runtime = []() -> Oni2Runtime* {
        const openni::Status status = openni::OpenNI::initialize();
        if (status != openni::STATUS_OK) {
            std::fprintf(stderr, "OpenNI 2 bridge: libOpenNI2 did not start (%s); OpenNI 2 cameras are not offered\n",
                         oni2Reason(status).c_str());
            return nullptr;
        }
        return new Oni2Runtime();
    }();
    return runtime;
}

std::vector<openni::DeviceInfo> Oni2Runtime::devices() {
    openni::Array<openni::DeviceInfo> list;
    openni::OpenNI::enumerateDevices(&list);
    std::vector<openni::DeviceInfo> devices;
    for (int i = 0; i < list.getSize(); ++i) devices.push_back(list[i]);
    return devices;
}

std::shared_ptr<openni::Device> Oni2Runtime::openedAlready(const std::string& uri) {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = opened_.find(uri);
    return it == opened_.end() ? nullptr : it->second.lock();
}

std::shared_ptr<openni::Device> Oni2Runtime::open(const std::string& uri, std::string& why) {
    std::lock_guard<std::mutex> guard(lock_);
    if (auto it = opened_.find(uri); it != opened_.end()) {
        if (auto device = it->second.lock()) return device;
    }
    auto device = std::shared_ptr<openni::Device>(new openni::Device(), [](openni::Device* d) {
        d->close();
        delete d;
    });
    const openni::Status status = device->open(uri.c_str());
    if (status != openni::STATUS_OK) {
        why = oni2Reason(status);
        return nullptr;
    }
    opened_[uri] = device;
    return device;
}

}  // namespace bridge
