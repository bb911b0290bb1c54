#pragma once
// What the benchmarks measure with and how they sum it up: wall-clock and thread CPU time,
// medians and percentiles, and the machine's load to print beside the figures.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double millisSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// CPU time of the calling thread: less moved by what else the machine runs than the wall clock.
inline double threadCpuMillis() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

inline double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The value `fraction` (0 to 1) of the way up the sorted values, to the nearest one.
inline double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5)];
}

// The 1, 5 and 15 minute load averages, as the system prints them.
inline std::string loadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// A figure over too few samples is worse than none. Each case asks here before it reports; one
// that measured fewer than it needs says so instead, and the benchmark then exits with
// status() (1).
class SampleCheck {
public:
    bool enough(const std::string& what, size_t count, size_t need) {
        if (count >= need) return true;
        std::printf("%s: only %zu samples, %zu needed: no figure\n", what.c_str(), count, need);
        std::fflush(stdout);
        failed = true;
        return false;
    }
    bool anyShort() const { return failed; }
    int status() const { return failed ? 1 : 0; }

private:
    bool failed = false;
};

}  // namespace bench
