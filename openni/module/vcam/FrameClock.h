// The virtual camera's one clock: a thread that renders the virtual room 30 or 60 times a second
// while any of its streams is wanted, and keeps the newest depth and colour frame. Depth and
// colour of one tick share the frame id and timestamp. Plain C++; the OpenNI nodes sit on top.
//
// Time runs on a grid of 1/60 s slots counted from the clock's first start: a frame's timestamp
// is its slot's time, so after a pause in generation timestamps follow the time that passed.
// The clock ticks at the fastest rate any subscriber asks for; a stream is rendered on a tick
// when one of its subscribers is due (a 30 fps stream beside a 60 fps one: the ticks on the
// 30 fps grid, so its frame ids skip the others). The room moves at 30 poses a second whatever
// the rate, and only while the clock runs: at 60 fps each pose is shown twice.
//
// A subscriber names the wall view it shows (scene/Wall.h; {0, 1}, the single camera, unless
// told). Every view wanted on a tick is rendered from the same pose of the room, with the same
// frame id and timestamp: a person seen by two cameras of a wall is seen by both at one moment.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <array>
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
    // (its thread joined) when the last holder lets go. Its room follows the environment
    // variable named by kScriptVariable (see scriptNamed).
    static std::shared_ptr<FrameClock> acquire();

    // The room for a value of kScriptVariable: "empty" gives the room without people; unset,
    // empty or "people" the scripted people. Anything else gives the people too, with one
    // line on stderr naming the bad value.
    static scene::Script scriptNamed(const char* value);
    static constexpr const char* kScriptVariable = "SNOWSCENE_VIRTUAL_SCRIPT";

    explicit FrameClock(scene::Script script = scene::Script::People);

    // What the Depth and Image nodes of one context share: the frame either of them took last
    // (read and written by take() under the clock's frames lock).
    struct Pair {
        uint32_t lastTaken = 0;
    };
    ~FrameClock();
    FrameClock(const FrameClock&) = delete;
    FrameClock& operator=(const FrameClock&) = delete;

    // While subscribed, `onNewFrame` runs on the clock's thread after every new frame of the
    // stream, `fps` (30 or 60) times a second. The thread runs while anyone is subscribed;
    // unsubscribing the last one joins it. After unsubscribe returns, the callback is never
    // called again.
    using Token = uint64_t;
    static constexpr int kSlotsPerSecond = 60;
    static bool isRate(int fps) { return fps == 30 || fps == 60; }
    Token subscribe(Stream stream, std::function<void()> onNewFrame, int fps = scene::kFps, scene::WallView view = {});
    void setRate(Token token, int fps);
    void unsubscribe(Token token);

    // Id of the newest frame of a stream of a view (1, 2, ...; 0 before the first) and its
    // timestamp in microseconds.
    uint32_t newestFrameId(Stream stream, uint64_t* timestampUs = nullptr, scene::WallView view = {}) const;

    // Takes a frame for a node whose current frame is `current`: copies it (depth values or RGB
    // triples, flipped left to right when `mirror` is set; 640x480, or with `halve` 320x240: the
    // top left depth value and the mean colour of each 2x2 block) and returns its id, or 0 when
    // there is none yet (and copies nothing). Normally the newest frame; but when another node
    // has just taken the frame before it and a new one came in between (OpenNI updates the nodes
    // one after another), that same frame, so that depth and colour stay in step. The frame taken
    // last is `pair`'s, the nodes of one context; without one, the clock's own.
    uint32_t take(Stream stream, uint32_t current, void* destination, bool mirror, uint64_t* timestampUs,
                  bool halve = false, scene::WallView view = {}, Pair* pair = nullptr);

    // The clock thread's name, as /proc and debuggers show it.
    static constexpr const char* kThreadName = "vcam-clock";

    // Timestamp of a slot, microseconds. Run at 30 fps from its first start without a pause,
    // frame N lies in slot 2N.
    static constexpr uint64_t timestampOfSlot(uint64_t slot) { return slot * 1000000ull / kSlotsPerSecond; }
    static constexpr uint64_t timestampOf(uint32_t frameId) { return timestampOfSlot(2ull * frameId); }

private:
    struct Subscriber {
        Token token;
        Stream stream;
        std::function<void()> onNewFrame;
        int fps;
        scene::WallView view;
    };

    // Per wall view, which streams a tick renders.
    struct Wanted {
        bool depth = false, image = false;
    };
    using Ticks = std::array<Wanted, scene::kWallViewSlots>;

    void run();
    void produce(uint32_t frameId, uint64_t slot, const Ticks& wanted);
    bool due(Stream stream, scene::WallView view, uint64_t slot) const;  // callers hold subscribersLock_
    int slotsPerTick() const;                                            // callers hold subscribersLock_

    const scene::Script script_;

    void stopThread();  // callers hold lifecycleLock_

    // Lock order: never take a lock while holding one to its right.
    //   lifecycleLock_ -> subscribersLock_ -> framesLock_,   lifecycleLock_ -> stopLock_.
    // subscribe, unsubscribe and the destructor take lifecycleLock_, then subscribersLock_ and
    // stopLock_ one after the other. The clock thread takes subscribersLock_, stopLock_ and
    // framesLock_ one at a time, except that the callbacks run holding subscribersLock_ (the
    // nodes' new-data handlers, and OpenNI behind them, which may read frames: framesLock_).
    // stopLock_ and framesLock_ are leaves. So a callback must not subscribe or unsubscribe: that
    // takes lifecycleLock_ under subscribersLock_, and stopping joins the thread it runs on.
    //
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
    // Only the clock thread (or the starter, before it runs) touches these.
    bool started_ = false;
    std::chrono::steady_clock::time_point epoch_;  // slot 0: the first start
    uint64_t nextSlot_ = 1;
    uint64_t roomSlots_ = 0;  // slots the room has moved on
    // Per stream: the newest frame and the one before it; the back buffer is being rendered.
    template <typename T>
    struct Frames {
        explicit Frames(size_t size) : newest(size), previous(size), back(size) {}
        void publish(uint32_t frameId, uint64_t timestamp) {  // callers hold framesLock_
            previous.swap(newest);
            newest.swap(back);
            previousId = newestId;
            previousTimestamp = newestTimestamp;
            newestId = frameId;
            newestTimestamp = timestamp;
        }
        uint32_t newestId = 0, previousId = 0;
        uint64_t newestTimestamp = 0, previousTimestamp = 0;
        std::vector<T> newest, previous, back;
    };
    template <typename T>
    uint32_t take(const Frames<T>& frames, int channels, uint32_t current, T* destination, bool mirror, bool halve,
                  uint64_t* timestampUs, uint32_t lastTaken);

    // One wall view's room and frames; put in place under framesLock_ before the first subscriber
    // of the view, kept until the clock goes. The clock thread renders into the back buffers of the views
    // it found subscribed.
    struct View {
        View(scene::Script script, scene::WallView view);
        const scene::VirtualRoom room;
        Frames<uint16_t> depth;
        Frames<uint8_t> rgb;
    };
    std::array<std::unique_ptr<View>, scene::kWallViewSlots> views_;
    uint32_t lastTaken_ = 0;  // the frame a node without a pair took last
};

}  // namespace vcam
