#pragma once
// Which cells of a depth frame are floor, found from the frame itself (no installer
// calibration): the plane through most cells that faces up with nothing below it, or, where no
// such plane fits (a camera on the ceiling sees the floor face on), cells whose depth recedes
// row by row upwards as a floor's does. Parts people from the floor they stand on.

#include "TrackerSettings.h"

#include <cstdint>
#include <vector>

namespace tracker {

class FloorCells {
public:
    explicit FloorCells(const TrackerSettings& settings);

    // `cellDepth`: per cell of a columns x rows grid of cellSize-pixel cells over a width x height
    // picture, the mean depth in mm (0 = none). Writes 1 into `floor` per floor cell, else 0.
    void mark(const std::vector<float>& cellDepth, int columns, int rows, int cellSize, int width, int height,
              std::vector<uint8_t>& floor);
    // Whether the last mark() found the floor as a plane facing the picture's up: the camera
    // looks across the room rather than down on it from the ceiling.
    bool planeFound() const { return planeFound_; }

private:
    bool markFloorPlane();
    void markRecedingCells();

    const TrackerSettings& settings_;
    const std::vector<float>* depth_ = nullptr;
    std::vector<uint8_t>* floor_ = nullptr;
    int columns_ = 0, rows_ = 0, cellSize_ = 4, width_ = 0, height_ = 0;
    struct FloorPoint {
        float x, y, z;  // mm, real world
        int cell;
    };
    std::vector<FloorPoint> floorPoints_;
    bool planeFound_ = false;
};

}  // namespace tracker
