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

void ofFrameHold::frameReady(Clock::time_point at) {
    {
        std::lock_guard<std::mutex> guard(lock);
        if (readyCount > 0 && at > lastReady && at - lastReady < kLongestSpacing) {
            spacings.push_back(at - lastReady);
            if (spacings.size() > kSpacingsKept) spacings.pop_front();
        }
        lastReady = at;
        ++readyCount;
    }
    ready.notify_all();
}

void ofFrameHold::hold() {
    std::unique_lock<std::mutex> guard(lock);
    const Clock::time_point until = holdUntilLocked(Clock::now());
    ready.wait_until(guard, until, [this] { return readySinceLastTurn(); });
    readyCountAtLastTurn = readyCount;
}

ofFrameHold::Clock::time_point ofFrameHold::holdUntil(Clock::time_point now) const {
    std::lock_guard<std::mutex> guard(lock);
    return holdUntilLocked(now);
}

ofFrameHold::Clock::time_point ofFrameHold::holdUntilLocked(Clock::time_point now) const {
    if (readySinceLastTurn() || spacings.size() < kSpacingsNeeded) return now;
    std::vector<Clock::duration> sorted(spacings.begin(), spacings.end());
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const Clock::time_point due = lastReady + sorted[sorted.size() / 2];
    if (due > now + longest || due + longest <= now) return now;
    return std::min(now + longest, due + longest);
}
