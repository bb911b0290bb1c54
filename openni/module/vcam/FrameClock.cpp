/*
 * Renders a virtual room on a background thread and hands the finished depth and colour pictures
 * to its readers. run() waits for each tick, works out which views and streams are due, has
 * produce() render them into back buffers and swap them in, then calls the subscribers, who can
 * fetch the pixels with take(). The first subscribe starts the thread and the last unsubscribe
 * joins it, while frame ids, the time grid and the room's position carry over to the next start.
 */
#include "FrameClock.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include <pthread.h>

namespace vcam {
namespace {

constexpr int kPixels = scene::kWidth * scene::kHeight;
// Whole microseconds: 1000000 / 60 gives 16666. The wait in run() and slotOf there both use this
// value, so they agree on where a slot begins.
constexpr std::chrono::microseconds kSlot{1000000 / FrameClock::kSlotsPerSecond};

template <typename T, int Channels>
void copyRows(const T* from, T* to, bool mirror) {
    if (!mirror) {
        std::memcpy(to, from, sizeof(T) * kPixels * Channels);
        return;
    }
    for (int y = 0; y < scene::kHeight; ++y) {
        const T* row = from + y * scene::kWidth * Channels;
        T* out = to + y * scene::kWidth * Channels;
        for (int x = 0; x < scene::kWidth; ++x) {
            // Moves whole pixels, so the channels keep their order: in a 640 wide row pixel 0
            // lands at 639.
            std::memcpy(out + (scene::kWidth - 1 - x) * Channels, row + x * Channels, sizeof(T) * Channels);
        }
    }
}

// Half size: depth keeps a real reading (the top left one of each 2x2 block; a mean would
// invent depths between a person and the wall), colour takes the block's mean.
void halveDepth(const uint16_t* from, uint16_t* to, bool mirror) {
    constexpr int w = scene::kWidth / 2, h = scene::kHeight / 2;
    for (int y = 0; y < h; ++y) {
        const uint16_t* row = from + 2 * y * scene::kWidth;
        uint16_t* out = to + y * w;
        for (int x = 0; x < w; ++x) out[mirror ? w - 1 - x : x] = row[2 * x];
    }
}

void halveRgb(const uint8_t* from, uint8_t* to, bool mirror) {
    constexpr int w = scene::kWidth / 2, h = scene::kHeight / 2, stride = scene::kWidth * 3;
    for (int y = 0; y < h; ++y) {
        const uint8_t* top = from + 2 * y * stride;
        const uint8_t* bottom = top + stride;
        uint8_t* out = to + y * w * 3;
        for (int x = 0; x < w; ++x) {
            uint8_t* pixel = out + 3 * (mirror ? w - 1 - x : x);
            for (int c = 0; c < 3; ++c) {
                const int i = 6 * x + c;
                // i steps over two source pixels of three bytes each. The 2 rounds to nearest: 10,
                // 11, 11 and 11 sum to 43, and 45 / 4 gives 11 where 43 / 4 would give 10.
                pixel[c] = static_cast<uint8_t>((top[i] + top[i + 3] + bottom[i] + bottom[i + 3] + 2) / 4);
            }
        }
    }
}

}  // namespace

std::shared_ptr<FrameClock> FrameClock::acquire() {
    static std::mutex lock;
    // Weak, so this static does not itself keep the clock alive. Once the last holder has gone,
    // lock() gives null and a new clock is made, which reads the variable afresh and counts frames
    // from 1.
    static std::weak_ptr<FrameClock> shared;
    std::lock_guard<std::mutex> guard(lock);
    std::shared_ptr<FrameClock> clock = shared.lock();
    if (!clock) {
        clock = std::make_shared<FrameClock>(scriptNamed(std::getenv(kScriptVariable)));
        shared = clock;
    }
    return clock;
}

scene::Script FrameClock::scriptNamed(const char* value) {
    if (value == nullptr || std::strcmp(value, "") == 0 || std::strcmp(value, "people") == 0) {
        return scene::Script::People;
    }
    if (std::strcmp(value, "empty") == 0) return scene::Script::EmptyRoom;
    std::fprintf(stderr, "virtual camera: %s=\"%s\" is neither \"people\" nor \"empty\"; showing people\n",
                 kScriptVariable, value);
    return scene::Script::People;
}

FrameClock::View::View(scene::Script script, scene::WallView view)
    : room(1, script, view), depth(kPixels), rgb(kPixels * 3) {}

// The single camera's view is made at once: its room is the one nearly every clock shows.
FrameClock::FrameClock(scene::Script script) : script_(script) {
    // Lookups go through wallViewSlot(), so the default view must map to slot 0. No lock is
    // needed: the thread does not exist yet.
    views_[0] = std::make_unique<View>(script, scene::WallView{});
}

FrameClock::~FrameClock() {
    std::lock_guard<std::mutex> lifecycle(lifecycleLock_);
    {
        std::lock_guard<std::recursive_mutex> guard(subscribersLock_);
        subscribers_.clear();
    }
    // The thread must be joined before the members it uses go. subscribersLock_ is released by
    // now, because run() takes it on its way to the wait where it sees the stop.
    stopThread();
}

FrameClock::Token FrameClock::subscribe(Stream stream, std::function<void()> onNewFrame, int fps,
                                        scene::WallView view) {
    if (!scene::isWallView(view)) view = {};
    std::lock_guard<std::mutex> lifecycle(lifecycleLock_);
    // A new view's room takes a while to build: outside the frames lock, which the clock thread
    // and other contexts' nodes take every frame. Only subscribe makes views, one at a time.
    const size_t k = static_cast<size_t>(scene::wallViewSlot(view));
    bool made;
    {
        std::lock_guard<std::mutex> guard(framesLock_);
        made = views_[k] != nullptr;
    }
    if (!made) {
        std::unique_ptr<View> fresh = std::make_unique<View>(script_, view);
        std::lock_guard<std::mutex> guard(framesLock_);
        views_[k] = std::move(fresh);
    }
    Token token;
    {
        std::lock_guard<std::recursive_mutex> guard(subscribersLock_);
        token = nextToken_++;
        // Added only once the view is in place, since produce() uses the view without a null
        // check.
        subscribers_.push_back({token, stream, std::move(onNewFrame), isRate(fps) ? fps : scene::kFps, view});
    }
    if (!thread_.joinable()) {
        {
            std::lock_guard<std::mutex> stopGuard(stopLock_);
            // The last stop left this true; a new thread would return from its first wait.
            stopping_ = false;
        }
        thread_ = std::thread(&FrameClock::run, this);
        pthread_setname_np(thread_.native_handle(), kThreadName);
    }
    return token;
}

// Takes no lifecycleLock_ and leaves the list's length alone, so a callback may call it. A tick
// already being waited for keeps its slot; run() reads the new rate on its next turn. An unknown
// token changes nothing.
void FrameClock::setRate(Token token, int fps) {
    if (!isRate(fps)) return;
    std::lock_guard<std::recursive_mutex> guard(subscribersLock_);
    for (Subscriber& s : subscribers_) {
        if (s.token == token) s.fps = fps;
    }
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
    // Joins after subscribersLock_ is released, as run() may need that lock before it can see the
    // stop. lifecycleLock_ is still held, so no new subscriber can slip in between the count and
    // the stop.
    if (nobodyLeft) stopThread();
}

void FrameClock::stopThread() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> guard(stopLock_);
        // Set under stopLock_, so the change cannot fall between run()'s test of the flag and its
        // going to sleep, where the notification would be lost.
        stopping_ = true;
    }
    stopSignal_.notify_all();
    thread_.join();
}

bool FrameClock::due(Stream stream, scene::WallView view, uint64_t slot) const {
    return std::any_of(subscribers_.begin(), subscribers_.end(), [stream, view, slot](const Subscriber& s) {
        // 60 / 30 is 2, so a 30 fps subscriber is due on even slots; 60 / 60 is 1, so a 60 fps one
        // is due on each slot.
        return s.stream == stream && s.view == view && slot % static_cast<uint64_t>(kSlotsPerSecond / s.fps) == 0;
    });
}

int FrameClock::slotsPerTick() const {
    // Starting from kFps keeps the division defined when the list is empty, as it can be between
    // the last unsubscribe and the stop.
    int fastest = scene::kFps;
    for (const Subscriber& s : subscribers_) fastest = std::max(fastest, s.fps);
    return kSlotsPerSecond / fastest;
}

uint32_t FrameClock::newestFrameId(Stream stream, uint64_t* timestampUs, scene::WallView view) const {
    std::lock_guard<std::mutex> guard(framesLock_);
    const View* v = scene::isWallView(view) ? views_[static_cast<size_t>(scene::wallViewSlot(view))].get() : nullptr;
    if (!v) return 0;  // nobody has asked for this view yet
    const uint32_t id = stream == Stream::Depth ? v->depth.newestId : v->rgb.newestId;
    if (timestampUs) *timestampUs = stream == Stream::Depth ? v->depth.newestTimestamp : v->rgb.newestTimestamp;
    return id;
}

uint32_t FrameClock::take(Stream stream, uint32_t current, void* destination, bool mirror, uint64_t* timestampUs,
                          bool halve, scene::WallView view, Pair* pair) {
    std::lock_guard<std::mutex> guard(framesLock_);
    const View* v = scene::isWallView(view) ? views_[static_cast<size_t>(scene::wallViewSlot(view))].get() : nullptr;
    if (!v) return 0;
    // A reference, so the update below reaches the pair or the clock's own field. The pixels are
    // copied under framesLock_, which keeps publish() from swapping the buffers meanwhile.
    uint32_t& lastTaken = pair ? pair->lastTaken : lastTaken_;
    const uint32_t id =
        stream == Stream::Depth
            ? take(v->depth, 1, current, static_cast<uint16_t*>(destination), mirror, halve, timestampUs, lastTaken)
            : take(v->rgb, 3, current, static_cast<uint8_t*>(destination), mirror, halve, timestampUs, lastTaken);
    if (id != 0) lastTaken = id;
    return id;
}

template <typename T>
uint32_t FrameClock::take(const Frames<T>& frames, int channels, uint32_t current, T* destination, bool mirror,
                          bool halve, uint64_t* timestampUs, uint32_t lastTaken) {
    // Say depth took frame 7 and then 8 was published: an image node still at 6 gets 7, matching
    // the depth. If the image node already has 7, previousId > current fails and it moves on to 8.
    const bool catchUp = lastTaken != 0 && lastTaken == frames.previousId && frames.previousId > current;
    const uint32_t id = catchUp ? frames.previousId : frames.newestId;
    if (id == 0) return 0;
    if (timestampUs) *timestampUs = catchUp ? frames.previousTimestamp : frames.newestTimestamp;
    const T* pixels = (catchUp ? frames.previous : frames.newest).data();
    // Decided at compile time: the helpers take pointers of one pixel type, so the branch for the
    // other type would not compile.
    if constexpr (std::is_same_v<T, uint16_t>) {
        if (halve) {
            halveDepth(pixels, destination, mirror);
        } else {
            copyRows<T, 1>(pixels, destination, mirror);
        }
    } else {
        (void)channels;
        if (halve) {
            halveRgb(pixels, destination, mirror);
        } else {
            copyRows<T, 3>(pixels, destination, mirror);
        }
    }
    return id;
}

void FrameClock::produce(uint32_t frameId, uint64_t slot, const Ticks& wanted) {
    // The scripted loop starts with the first frame the clock ever makes: its first tick is room
    // frame 0. Only this thread touches the back buffers, so rendering needs no lock; a view is
    // made before its first subscriber, so the ones wanted here exist.
    for (size_t k = 0; k < wanted.size(); ++k) {
        if (!wanted[k].depth && !wanted[k].image) continue;
        View& v = *views_[k];
        // run() adds the step before calling, so roomSlots_ is at least 1. At 30 fps it is 2, 4,
        // 6, giving poses 0, 1, 2; at 60 fps it is 1, 2, 3, 4, giving 0, 0, 1, 1. The remainder
        // wraps at the end of the loop.
        const int roomFrame = static_cast<int>((roomSlots_ - 1) / 2 % static_cast<uint64_t>(v.room.loopFrames()));
        v.room.render(roomFrame, wanted[k].depth ? v.depth.back.data() : nullptr,
                      wanted[k].image ? v.rgb.back.data() : nullptr, nullptr);
    }
    // One lock around all the swaps, so a reader never finds this tick's depth published and its
    // image still missing.
    std::lock_guard<std::mutex> guard(framesLock_);
    for (size_t k = 0; k < wanted.size(); ++k) {
        if (wanted[k].depth) views_[k]->depth.publish(frameId, timestampOfSlot(slot));
        if (wanted[k].image) views_[k]->rgb.publish(frameId, timestampOfSlot(slot));
    }
}

void FrameClock::run() {
    using Clock = std::chrono::steady_clock;
    // Carry on from the clock's own time: the first tick after a pause lies in the next slot
    // from now, not in the one after the last frame.
    if (!started_) {
        started_ = true;
        epoch_ = Clock::now();
    }
    const auto slotOf = [this](Clock::time_point t) {
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(t - epoch_) / kSlot);
    };
    // nextSlot_ is the slot the last run was waiting for when stopped, and it was never rendered.
    // Starting no earlier keeps timestamps rising even after a quick restart.
    uint64_t slot = std::max(nextSlot_, slotOf(Clock::now()) + 1);
    for (;;) {
        int step;
        {
            std::lock_guard<std::recursive_mutex> guard(subscribersLock_);
            step = slotsPerTick();
        }
        // With step 2, slot 7 becomes 8 and 8 stays 8. Left on odd slots, a 30 fps subscriber
        // would never be due.
        slot = (slot + step - 1) / step * step;  // onto the grid of the current rate
        {
            std::unique_lock<std::mutex> guard(stopLock_);
            // True means a stop was asked for; false means the slot's time has come. The flag is
            // tested before sleeping too, so an earlier stop is not missed.
            if (stopSignal_.wait_until(guard, epoch_ + kSlot * slot, [this] { return stopping_; })) {
                nextSlot_ = slot;
                return;
            }
        }
        Ticks wanted;
        bool any = false;
        {
            std::lock_guard<std::recursive_mutex> guard(subscribersLock_);
            for (const Subscriber& s : subscribers_) {
                Wanted& w = wanted[static_cast<size_t>(scene::wallViewSlot(s.view))];
                w.depth = w.depth || due(Stream::Depth, s.view, slot);
                w.image = w.image || due(Stream::Image, s.view, slot);
                any = any || w.depth || w.image;
            }
        }
        // Grows by the step and not by the time passed: if missed ticks take the slot from 10 to
        // 16, the room still moves on by one step and does not jump.
        roomSlots_ += step;
        if (any) {
            const uint32_t frameId = nextFrameId_++;
            produce(frameId, slot, wanted);
            // The lock was free during rendering, so the list is read again: whoever unsubscribed
            // meanwhile is gone from it and is not called.
            std::lock_guard<std::recursive_mutex> guard(subscribersLock_);
            for (const Subscriber& s : subscribers_) {
                const Wanted& w = wanted[static_cast<size_t>(scene::wallViewSlot(s.view))];
                if ((s.stream == Stream::Depth && w.depth) || (s.stream == Stream::Image && w.image)) s.onNewFrame();
            }
        }
        // Keep the grid. A tick already missed is skipped, never made up by rendering back to
        // back: on a machine too slow for the rate the camera slows down instead of taking a
        // whole core from the scene.
        slot = std::max(slot + step, slotOf(Clock::now()) + 1);
    }
}

}  // namespace vcam
