#pragma once
// Lets the frame loop's turn wait a moment for a frame that another thread (a camera's) is
// about to hand over, so that this turn shows it rather than the next one, a whole display
// period later.
//
// The producer says when it starts on a frame (the frame has arrived) and when the frame is
// ready. After the limiter's sleep, a turn that finds no frame ready since the last turn holds:
//   - while a frame is being worked on, until it is ready, at most `afterArrival` from its
//     arrival (a frame that never comes holds no longer);
//   - while the next frame is due to arrive within `beforeArrival`, for its arrival and then its
//     work. The frames' period is learnt from their arrivals (the median of the last few
//     spacings); a producer that stops (a lost camera) holds nothing once its frame is overdue
//     by `beforeArrival`.
// A loop whose period is a little shorter than the frames' (or than half of it) then settles with
// a turn just after each hand-over, and loses only that little to the holds.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

class ofFrameHold {
public:
    using Clock = std::chrono::steady_clock;

    explicit ofFrameHold(Clock::duration beforeArrival = std::chrono::milliseconds(6),
                         Clock::duration afterArrival = std::chrono::milliseconds(20))
        : beforeArrival(beforeArrival), afterArrival(afterArrival) {}

    // The producer, any thread: it has started on a frame that has arrived.
    void frameArrived(Clock::time_point at = Clock::now());
    // The producer, any thread: a frame is ready to be taken.
    void frameReady();

    // The frame loop, once a turn before its update: waits until a frame is ready or the hold
    // ends (at once when no frame is on its way); the update then takes whatever is ready.
    void hold();

    // Until when a turn starting at `now` holds, as things stand (a frame arriving meanwhile
    // can lengthen it); `now` itself when it does not hold.
    Clock::time_point holdUntil(Clock::time_point now) const;

private:
    Clock::time_point holdUntilLocked(Clock::time_point now) const;
    bool readySinceLastTurn() const { return readyCount != readyCountAtLastTurn; }

    const Clock::duration beforeArrival;
    const Clock::duration afterArrival;
    mutable std::mutex lock;
    std::condition_variable changed;
    std::deque<Clock::duration> spacings;  // between the last few arrivals, oldest first
    Clock::time_point lastArrival{};
    std::uint64_t arrivalCount = 0;
    bool inWork = false;  // arrived and not ready yet
    std::uint64_t readyCount = 0;
    std::uint64_t readyCountAtLastTurn = 0;
};
