#pragma once
// What the scorer needs from a tracker under test: a label map per frame and the events.

#include "UserTracker.h"

#include <cstdint>
#include <vector>

class LabelSource {
public:
    virtual ~LabelSource() = default;
    virtual void process(const uint16_t* depth, int width, int height) = 0;
    virtual const uint16_t* labels() const = 0;
    virtual const std::vector<tracker::UserEvent>& events() const = 0;
    // The camera's picture is mirrored from the next frame on (as a depth node's mirror change).
    virtual void mirror() {}
};

class OurTracker : public LabelSource {
public:
    OurTracker(double horizontalFov, double verticalFov) { tracker_.setFieldOfView(horizontalFov, verticalFov); }
    void process(const uint16_t* depth, int width, int height) override { tracker_.process(depth, width, height); }
    const uint16_t* labels() const override { return tracker_.labels(); }
    const std::vector<tracker::UserEvent>& events() const override { return tracker_.events(); }
    void mirror() override { tracker_.mirror(); }

private:
    tracker::UserTracker tracker_;
};
