#pragma once
// Six-fold snow crystals: each design is drawn in one twelfth of the flake (the sector from
// an arm at 0 degrees to the mirror line at 30 degrees) and folded around the centre.
// Lengths are fractions of the flake's radius; widths are pixels at a size of 128.

#include "Canvas.h"

#include <string>
#include <vector>

struct Stroke {
    float x0, y0, x1, y1;   // in the sector, arm along +x
    float width0, width1;   // full width at each end
};

struct Plate {
    float centre;     // position along the arm (0 = the flake's centre)
    float radius;     // circumradius; corners point along the arms
    float fill;       // opacity of the inside, 0..1
    float outline;    // width of the rim, 0 for none
};

struct FlakeDesign {
    std::string name;
    std::vector<Stroke> strokes;
    std::vector<Plate> plates;
    Rgb tint;         // colour of the glow; the core is near white
};

const std::vector<FlakeDesign>& flakeDesigns();
Canvas paintFlake(const FlakeDesign& design, int size);
