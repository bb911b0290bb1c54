// The figures that describe a depth sensor on still surfaces, as measured on a real camera:
// per pixel over a run of frames, how often it reads nothing, how much its readings spread,
// and how far they jump from one frame to the next.
#pragma once

#include <cstdint>
#include <vector>

namespace scene {

struct SurfaceFigures {
    double lostShare = 0;     // readings that are 0, over all pixels and frames, 0..1
    double spreadMedian = 0;  // per pixel, standard deviation of its non-zero readings, mm:
    double spreadP90 = 0;     //   median and 90th percentile over pixels with 10 readings or more
    double jumpP99 = 0;       // |r(t) - r(t-1)| over pixels read in both frames, mm: 99th percentile
};

// frames: depth pictures in mm, 0 = no reading; pixels: the indices measured. Spread and jump
// are NaN where no pixel qualifies.
SurfaceFigures measureSurface(const std::vector<std::vector<uint16_t>>& frames, const std::vector<int>& pixels);

}  // namespace scene
