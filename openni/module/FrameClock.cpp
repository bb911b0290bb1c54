/*
 * Renders the virtual room on one thread paced by a steady clock and hands out copies of its
 * frames. The first subscription starts the thread and the end of the last one joins it. Each tick
 * notes which streams have subscribers, renders those into the back buffers, publishes them under
 * framesLock_, then runs the callbacks under subscribersLock_. framesLock_ is free again by then,
 * so a callback may take the new frame itself.
 */
#include "FrameClock.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include <pthread.h>

namespace vcam {
namespace {

constexpr int kPixels = vroom::kWidth * vroom::kHeight;
constexpr std::chrono::microseconds kPeriod{1000000 / vroom::kFps};

template <typename T, int Channels>
void copyRows(const T* from, T* to, bool mirror) {
    if (!mirror) {
        std::memcpy(to, from, sizeof(T) * kPixels * Channels);
        return;
    }
    for (int y = 0; y < vroom::kHeight; ++y) {
        const T* row = from + y * vroom::kWidth * Channels;
        T* out = to + y * vroom::kWidth * Channels;
        for (int x = 0; x < vroom::kWidth; ++x) {
            // Moves a whole pixel at a time, so a colour keeps its channel order: in a row 640
            // wide, pixel 0 lands at 639.
            std::memcpy(out + (vroom::kWidth - 1 - x) * Channels, row + x * Channels, sizeof(T) * Channels);
        }
    }
}

}  // namespace

std::shared_ptr<FrameClock> FrameClock::acquire() {
    static std::mutex lock;
    // Weak, so that this static does not keep the clock and its thread alive after the last
    // holder; the next caller then gets a new clock, counting from frame 1.
    static std::weak_ptr<FrameClock> shared;
    std::lock_guard<std::mutex> guard(lock);
    std::shared_ptr<FrameClock> clock = shared.lock();
    if (!clock) {
        clock = std::make_shared<FrameClock>();
        shared = clock;
    }
    return clock;
}

FrameClock::FrameClock(vroom::Script script) : room_(1, script), depth_(kPixels), rgb_(kPixels * 3) {}

FrameClock::~FrameClock() {
    std::lock_guard<std::mutex> lifecycle(lifecycleLock_);
    {
        std::lock_guard<std::recursive_mutex> guard(subscribersLock_);
        // With the list emptied first, a tick still in progress finds nobody to call while the
        // join waits for it.
        subscribers_.clear();
    }
    stopThread();
}

FrameClock::Token FrameClock::subscribe(Stream stream, std::function<void()> onNewFrame) {
    std::lock_guard<std::mutex> lifecycle(lifecycleLock_);
    Token token;
    {
        std::lock_guard<std::recursive_mutex> guard(subscribersLock_);
        token = nextToken_++;
        subscribers_.push_back({token, stream, std::move(onNewFrame)});
    }
    if (!thread_.joinable()) {
        {
            std::lock_guard<std::mutex> stopGuard(stopLock_);
            // Still true after an earlier stop; left so, the new thread would return at its first
            // wait.
            stopping_ = false;
        }
        thread_ = std::thread(&FrameClock::run, this);
        pthread_setname_np(thread_.native_handle(), kThreadName);
    }
    return token;
}

void FrameClock::unsubscribe(Token token) {
    std::lock_guard<std::mutex> lifecycle(lifecycleLock_);
    bool nobodyLeft;
    {
        std::lock_guard<std::recursive_mutex> guard(subscribersLock_);
        subscribers_.erase(std::remove_if(subscribers_.begin(), subscribers_.end(),
                                          [token](const Subscriber& s) { return s.token == token; }),
                           subscribers_.end());
        nobodyLeft = subscribers_.empty();
    }
    // Joins only after subscribersLock_ is released: the thread takes that lock in each tick, and
    // joining while holding it could wait forever.
    if (nobodyLeft) stopThread();
}

void FrameClock::stopThread() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> guard(stopLock_);
        stopping_ = true;
    }
    stopSignal_.notify_all();
    thread_.join();
}

bool FrameClock::wanted(Stream stream) const {
    return std::any_of(subscribers_.begin(), subscribers_.end(), [stream](const Subscriber& s) { return s.stream == stream; });
}

uint32_t FrameClock::newestFrameId(Stream stream, uint64_t* timestampUs) const {
    std::lock_guard<std::mutex> guard(framesLock_);
    const uint32_t id = stream == Stream::Depth ? depth_.newestId : rgb_.newestId;
    if (timestampUs) *timestampUs = timestampOf(id);
    return id;
}

// The copy is made under framesLock_, so a publish cannot swap the buffers halfway through it.
// lastTaken_ is shared by both streams, which is how one node's take steers the next one's.
uint32_t FrameClock::take(Stream stream, uint32_t current, void* destination, bool mirror, uint64_t* timestampUs) {
    std::lock_guard<std::mutex> guard(framesLock_);
    const uint32_t id = stream == Stream::Depth ? take(depth_, 1, current, static_cast<uint16_t*>(destination), mirror)
                                                : take(rgb_, 3, current, static_cast<uint8_t*>(destination), mirror);
    if (id != 0) lastTaken_ = id;
    if (timestampUs) *timestampUs = timestampOf(id);
    return id;
}

template <typename T>
uint32_t FrameClock::take(const Frames<T>& frames, int channels, uint32_t current, T* destination, bool mirror) {
    // Suppose depth took frame 7 and frame 8 then arrived: a colour node still at 6 gets 7,
    // matching the depth. The depth node, already at 7, fails the last test and moves on to 8.
    const bool catchUp = lastTaken_ != 0 && lastTaken_ == frames.previousId && frames.previousId > current;
    const uint32_t id = catchUp ? frames.previousId : frames.newestId;
    if (id == 0) return 0;
    const T* pixels = (catchUp ? frames.previous : frames.newest).data();
    if (channels == 1) {
        copyRows<T, 1>(pixels, destination, mirror);
    } else {
        copyRows<T, 3>(pixels, destination, mirror);
    }
    return id;
}

void FrameClock::produce(uint32_t frameId, bool depth, bool image) {
    // The scripted loop starts with the first frame the clock ever makes. Only this thread
    // touches the back buffers, so rendering needs no lock.
    room_.render(static_cast<int>(frameId - 1), depth ? depth_.back.data() : nullptr, image ? rgb_.back.data() : nullptr,
                 nullptr);
    // Both streams are published under one lock, so no reader sees a tick's depth without its
    // colour. Publishing only swaps vectors, which keeps the lock short; a stream not rendered
    // keeps its old frames and ids.
    std::lock_guard<std::mutex> guard(framesLock_);
    if (depth) depth_.publish(frameId);
    if (image) rgb_.publish(frameId);
}

void FrameClock::run() {
    using Clock = std::chrono::steady_clock;
    Clock::time_point due = Clock::now() + kPeriod;
    for (;;) {
        {
            std::unique_lock<std::mutex> guard(stopLock_);
            // True only when stopping, which ends the wait at once; a timeout gives false and
            // means a frame is due.
            if (stopSignal_.wait_until(guard, due, [this] { return stopping_; })) return;
        }
        bool depth, image;
        {
            std::lock_guard<std::recursive_mutex> guard(subscribersLock_);
            depth = wanted(Stream::Depth);
            image = wanted(Stream::Image);
        }
        const uint32_t frameId = nextFrameId_++;
        produce(frameId, depth, image);
        {
            std::lock_guard<std::recursive_mutex> guard(subscribersLock_);
            for (const Subscriber& s : subscribers_) {
                // A node that subscribed after the flags were read may want a stream this tick did
                // not render, so it waits for the next tick.
                if ((s.stream == Stream::Depth && depth) || (s.stream == Stream::Image && image)) s.onNewFrame();
            }
        }
        // Keep the 30 Hz grid. A tick already missed is skipped, never made up by rendering
        // back to back: on a machine too slow for 30 fps the camera slows down instead of
        // taking a whole core from the scene.
        due += kPeriod;
        const Clock::time_point now = Clock::now();
        // If work begun at 0 ms ends at 50 ms, the tick due at 33 ms has passed and the next comes
        // at about 83 ms.
        if (now > due) due = now + kPeriod;
    }
}

}  // namespace vcam
