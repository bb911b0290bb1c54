#pragma once
// Lets the frame loop's turn wait a moment for a frame that another thread (a camera's) is
// about to hand over, so that this turn shows it rather than the next one, a whole period
// later.
//
// The producer says when each frame is ready. After the limiter's sleep, the loop holds while
// the next frame is due within the longest hold and has not come yet, and never longer than
// that. The frames' period is learnt from their spacing (the median of the last few); a
// producer that stops (a lost camera) holds the loop no more once its frame is overdue by the
// longest hold. A loop whose own period is a little shorter than the frames' (or than half of
// it) then settles with a turn just after each hand-over, losing only that little to the hold.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

class ofFrameHold {
public:
    using Clock = std::chrono::steady_clock;

    explicit ofFrameHold(Clock::duration longestHold = std::chrono::milliseconds(6)) : longest(longestHold) {}

    // Any thread: a frame is ready to be taken.
    void frameReady(Clock::time_point at = Clock::now());

    // The frame loop, once a turn before its update: waits until a frame is ready or the hold
    // ends (at once when no frame is due); the update then takes whatever is ready.
    void hold();

    // When a turn starting at `now` would stop holding; `now` itself when it would not hold: a
    // frame is ready since the last turn, or none is due within the longest hold.
    Clock::time_point holdUntil(Clock::time_point now) const;

private:
    Clock::time_point holdUntilLocked(Clock::time_point now) const;
    bool readySinceLastTurn() const { return readyCount != readyCountAtLastTurn; }

    const Clock::duration longest;
    mutable std::mutex lock;
    std::condition_variable ready;
    std::deque<Clock::duration> spacings;   // between the last few frames, oldest first
    Clock::time_point lastReady{};
    std::uint64_t readyCount = 0;
    std::uint64_t readyCountAtLastTurn = 0;
};
