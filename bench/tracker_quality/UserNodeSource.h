#pragma once
// Our user node as a program meets it: frames go into OpenNI's mock depth node (any size, with
// the camera's field of view), the user node on top of it tracks, and its label map and
// events come back through OpenNI. Needs our module in the OpenNI registry in use
// (OPEN_NI_INSTALL_PATH, or the system's after scripts/setup).

#include "LabelSource.h"

#include <memory>
#include <string>

class UserNodeSource : public LabelSource {
public:
    // False with a message when OpenNI or the user node cannot be set up.
    static std::unique_ptr<UserNodeSource> open(int width, int height, double horizontalFov, double verticalFov,
                                                std::string& error);
    ~UserNodeSource() override;

    void process(const uint16_t* depth, int width, int height) override;
    const uint16_t* labels() const override;
    const std::vector<tracker::UserEvent>& events() const override { return events_; }

private:
    struct OpenNI;
    UserNodeSource();

    std::unique_ptr<OpenNI> openni_;
    std::vector<tracker::UserEvent> events_;
    std::vector<uint16_t> labels_;
    unsigned frameId_ = 0;
};
