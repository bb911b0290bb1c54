#include "ofFrameHold.h"

#include <algorithm>
#include <vector>

namespace {
// Enough spacings that one dropped or late frame does not move the median.
constexpr std::size_t kSpacingsKept = 5;
constexpr std::size_t kSpacingsNeeded = 3;
// A longer gap is a pause (a camera reopened), not the frames' period.
constexpr std::chrono::seconds kLongestSpacing{1};
}  // namespace

void ofFrameHold::frameArrived(Clock::time_point at) {
    {
        std::lock_guard<std::mutex> guard(lock);
        if (arrivalCount > 0 && at > lastArrival && at - lastArrival < kLongestSpacing) {
            spacings.push_back(at - lastArrival);
            if (spacings.size() > kSpacingsKept) spacings.pop_front();
        }
        lastArrival = at;
        ++arrivalCount;
        inWork = true;
    }
    changed.notify_all();
}

void ofFrameHold::frameReady() {
    {
        std::lock_guard<std::mutex> guard(lock);
        inWork = false;
        ++readyCount;
    }
    changed.notify_all();
}

void ofFrameHold::hold() {
    std::unique_lock<std::mutex> guard(lock);
    // An arrival during the hold turns "due" into "in work", with a deadline of its own.
    for (;;) {
        const Clock::time_point until = holdUntilLocked(Clock::now());
        const std::uint64_t arrivals = arrivalCount;
        const auto readyOrArrived = [&] { return readySinceLastTurn() || arrivalCount != arrivals; };
        if (!changed.wait_until(guard, until, readyOrArrived) || readySinceLastTurn()) break;
    }
    readyCountAtLastTurn = readyCount;
}

ofFrameHold::Clock::time_point ofFrameHold::holdUntil(Clock::time_point now) const {
    std::lock_guard<std::mutex> guard(lock);
    return holdUntilLocked(now);
}

ofFrameHold::Clock::time_point ofFrameHold::holdUntilLocked(Clock::time_point now) const {
    if (readySinceLastTurn()) return now;
    if (inWork) return std::max(now, lastArrival + afterArrival);
    if (spacings.size() < kSpacingsNeeded) return now;
    std::vector<Clock::duration> sorted(spacings.begin(), spacings.end());
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const Clock::time_point due = lastArrival + sorted[sorted.size() / 2];
    if (due > now + beforeArrival || due + beforeArrival <= now) return now;
    return due + beforeArrival;
}
