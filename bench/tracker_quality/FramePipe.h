#pragma once
// Renders the virtual room's frames one ahead on a second thread, so rendering (the slow part
// of this tool) overlaps with the trackers' work on the current frame.

#include "VirtualRoom.h"

#include <future>
#include <vector>

class FramePipe {
public:
    struct Frame {
        std::vector<uint16_t> depth = std::vector<uint16_t>(scene::kWidth * scene::kHeight);
        std::vector<uint8_t> truth = std::vector<uint8_t>(scene::kWidth * scene::kHeight);
        std::vector<scene::VirtualRoom::PersonView> people;
    };

    FramePipe(const scene::VirtualRoom& room, int frames, bool withTruth)
        : room_(room), frames_(frames), withTruth_(withTruth) {
        if (frames_ > 0) pending_ = std::async(std::launch::async, [this] { render(0, slots_[0]); });
    }
    ~FramePipe() {
        if (pending_.valid()) pending_.wait();
    }

    // The next frame in order; valid until the call after next. Null after the last.
    const Frame* next() {
        if (index_ >= frames_) return nullptr;
        pending_.get();
        Frame& ready = slots_[index_ % 2];
        ++index_;
        if (index_ < frames_) {
            Frame& spare = slots_[index_ % 2];
            const int frame = index_;
            pending_ = std::async(std::launch::async, [this, frame, &spare] { render(frame, spare); });
        }
        return &ready;
    }

private:
    void render(int frame, Frame& into) {
        room_.render(frame, into.depth.data(), nullptr, withTruth_ ? into.truth.data() : nullptr);
        if (withTruth_) into.people = room_.people(frame);
    }

    const scene::VirtualRoom& room_;
    const int frames_;
    const bool withTruth_;
    Frame slots_[2];
    int index_ = 0;
    std::future<void> pending_;
};
