/*
 * Walks each listed pixel through the frames in order, pooling lost readings and jumps over the
 * pixels but keeping one spread per pixel, then picks percentiles from the pools.
 */
#include "SensorFigures.h"

#include <algorithm>
#include <cmath>

namespace scene {
namespace {

// Takes a copy because nth_element reorders it. No interpolation: the median of 4 values is index
// 2, the third smallest.
double percentile(std::vector<double> v, double p) {
    if (v.empty()) return NAN;
    const size_t k = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
    std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
    return v[k];
}

}  // namespace

SurfaceFigures measureSurface(const std::vector<std::vector<uint16_t>>& frames, const std::vector<int>& pixels) {
    double lost = 0;
    std::vector<double> spread, jumps;
    for (int i : pixels) {
        double sum = 0, sumSq = 0;
        int n = 0;
        for (size_t t = 0; t < frames.size(); ++t) {
            const double r = frames[t][i];
            if (r == 0) {
                lost += 1;
                continue;
            }
            sum += r;
            sumSq += r * r;
            ++n;
            // A lost reading breaks the chain, so readings either side of a gap give no jump.
            if (t > 0 && frames[t - 1][i] != 0) jumps.push_back(std::fabs(r - frames[t - 1][i]));
        }
        // Rounding can leave a steady pixel's variance just below zero, which sqrt would turn into
        // NaN.
        if (n >= 10) spread.push_back(std::sqrt(std::max(0.0, sumSq / n - (sum / n) * (sum / n))));
    }
    SurfaceFigures f;
    const double readings = static_cast<double>(pixels.size()) * static_cast<double>(frames.size());
    f.lostShare = readings > 0 ? lost / readings : NAN;
    f.spreadMedian = percentile(spread, 0.5);
    f.spreadP90 = percentile(spread, 0.9);
    f.jumpP99 = percentile(jumps, 0.99);
    return f;
}

}  // namespace scene
