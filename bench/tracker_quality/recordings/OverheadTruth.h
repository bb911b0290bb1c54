#pragma once
// Who is where in a recording from a camera on the ceiling, derived from the depth alone: a
// person is what stands above the floor. The floor plane is fitted to each pixel's median
// reading over the whole recording (people pass, the floor stays); things that stand there in
// that median (furniture) are the room. A person is a connected region more than
// `minHeightMm` above the floor that holds one of the frame's listed head positions; in frames
// without one (someone still entering) the largest such region of at least `minPixels`.

#include "RawRecording.h"

#include <cstdint>
#include <vector>

struct OverheadTruthSettings {
    double focalLengthPixels = 365.0;
    float minHeightMm = 100.0f;
    int minPixels = 800;
    int headReachPixels = 8;  // a listed head may sit this far from the region (ragged edges)
};

class OverheadTruth {
public:
    OverheadTruth(const RawRecording& recording, const std::vector<std::vector<HeadPosition>>& heads,
                  const OverheadTruthSettings& settings = OverheadTruthSettings());

    // Per pixel 1 where the person is in frame `frame`, else 0.
    const std::vector<uint8_t>& mask(int frame) const { return masks_[frame]; }
    // True when the frame lists a head: the whole person is in view.
    bool wholeInView(int frame) const { return !heads_[frame].empty(); }
    // Camera height above the fitted floor and the fit's spread, for the report.
    double cameraHeightMm() const { return cameraHeightMm_; }
    double floorResidualMm() const { return floorResidualMm_; }

private:
    void fitFloor(const std::vector<uint16_t>& median);
    float heightAt(int x, int y, uint16_t depth) const;
    std::vector<uint8_t> personMask(const std::vector<uint16_t>& frame, const std::vector<uint8_t>& furniture,
                                    const std::vector<HeadPosition>& heads) const;

    const RawRecording& recording_;
    std::vector<std::vector<HeadPosition>> heads_;
    OverheadTruthSettings settings_;
    double a_ = 0, b_ = 0, e_ = 0, norm_ = 1;  // floor: z = a x + b y + e (camera mm)
    double cameraHeightMm_ = 0, floorResidualMm_ = 0;
    std::vector<std::vector<uint8_t>> masks_;
};
