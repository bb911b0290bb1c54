// The virtual camera's one clock: a thread that renders the virtual room 30 times a second
// while any of its streams is wanted, and keeps the newest depth and colour frame. Depth and
// colour of one tick share the frame id and timestamp. Plain C++; the OpenNI nodes sit on top.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "VirtualRoom.h"

namespace vcam {

enum class Stream { Depth = 0, Image = 1 };

class FrameClock {
public:
    // The process's clock, shared by every node that holds it; made on first use and destroyed
    // (its thread joined) when the last holder lets go.
    static std::shared_ptr<FrameClock> acquire();

    explicit FrameClock(vroom::Script script = vroom::Script::People);
    ~FrameClock();
    FrameClock(const FrameClock&) = delete;
    FrameClock& operator=(const FrameClock&) = delete;

    // While subscribed, `onNewFrame` runs on the clock's thread after every new frame of the
    // stream. The thread runs while anyone is subscribed; unsubscribing the last one joins it.
    // After unsubscribe returns, the callback is never called again.
    using Token = uint64_t;
    Token subscribe(Stream stream, std::function<void()> onNewFrame);
    void unsubscribe(Token token);

    // Id of the newest frame of a stream (1, 2, ...; 0 before the first) and its timestamp in
    // microseconds.
    uint32_t newestFrameId(Stream stream, uint64_t* timestampUs = nullptr) const;

    // Takes a frame for a node whose current frame is `current`: copies it (640x480 depth values
    // or RGB triples, flipped left to right when `mirror` is set) and returns its id, or 0 when
    // there is none yet (and copies nothing). Normally the newest frame; but when another node
    // has just taken the frame before it and a new one came in between (OpenNI updates the nodes
    // one after another), that same frame, so that depth and colour stay in step.
    uint32_t take(Stream stream, uint32_t current, void* destination, bool mirror, uint64_t* timestampUs);

    // The clock thread's name, as /proc and debuggers show it.
    static constexpr const char* kThreadName = "vcam-clock";

    static constexpr uint64_t timestampOf(uint32_t frameId) { return frameId * 1000000ull / vroom::kFps; }

private:
    struct Subscriber {
        Token token;
        Stream stream;
        std::function<void()> onNewFrame;
    };

    void run();
    void produce(uint32_t frameId, bool depth, bool image);
    bool wanted(Stream stream) const;  // callers hold subscribersLock_

    const vroom::VirtualRoom room_;

    void stopThread();  // callers hold lifecycleLock_

    // Starting and stopping the thread happen one at a time under lifecycleLock_.
    std::mutex lifecycleLock_;
    std::thread thread_;
    // Callbacks run holding subscribersLock_, so an unsubscribe waits for a callback in progress.
    mutable std::recursive_mutex subscribersLock_;
    std::vector<Subscriber> subscribers_;
    Token nextToken_ = 1;
    std::mutex stopLock_;
    std::condition_variable stopSignal_;
    bool stopping_ = false;

    // Newest frames; rendered outside the lock into the back buffers, then swapped in.
    mutable std::mutex framesLock_;
    uint32_t nextFrameId_ = 1;  // frame ids keep counting across restarts of the thread
    // Per stream: the newest frame and the one before it; the back buffer is being rendered.
    template <typename T>
    struct Frames {
        explicit Frames(size_t size) : newest(size), previous(size), back(size) {}
        void publish(uint32_t frameId) {  // callers hold framesLock_
            previous.swap(newest);
            newest.swap(back);
            previousId = newestId;
            newestId = frameId;
        }
        uint32_t newestId = 0, previousId = 0;
        std::vector<T> newest, previous, back;
    };
    template <typename T>
    uint32_t take(const Frames<T>& frames, int channels, uint32_t current, T* destination, bool mirror);

    Frames<uint16_t> depth_;
    Frames<uint8_t> rgb_;
    uint32_t lastTaken_ = 0;  // the frame any node took last
};

}  // namespace vcam
