#pragma once
// Building blocks of the winter backgrounds: sky, stars, moon, aurora, snowy ridges,
// pines and distant lights. Colours are linear light; srgb() converts from 0..255 values.

#include "Canvas.h"
#include "Noise.h"

#include <random>
#include <vector>

Rgb srgb(int r, int g, int b);

struct GradientStop {
    float at;   // 0 top of the picture .. 1 bottom
    Rgb colour;
};
void paintSky(Canvas& canvas, const std::vector<GradientStop>& stops);

// Stars thin out toward `horizonY` and vanish below it.
void paintStars(Canvas& canvas, std::mt19937& rng, int count, float horizonY, float brightness);

struct Moon {
    float x, y, radius;
    float phase;     // 0 full; toward 1 a thinner crescent lit from the lower left
    Rgb light;
};
void paintMoon(Canvas& canvas, const Moon& moon, const Noise& noise);

struct Aurora {
    float baseY, height;   // lower edge (pixels) and how far the rays reach up
    float waviness;        // pixels of sway of the lower edge
    float strength;
    Rgb low, high;         // colour at the lower edge and at the top of the rays
};
void paintAurora(Canvas& canvas, const Aurora& aurora, const Noise& noise);

// A ridge of snow-covered land: its top line is baseY + amplitude * noise(x * frequency),
// its colour runs from `top` at the line to `bottom` further down; slopes facing `lightFromX`
// (-1 light from the left, 1 from the right) catch more of it.
struct Ridge {
    float baseY, amplitude, frequency;
    Rgb top, bottom;
    float depth;        // pixels over which top fades into bottom
    float lightFromX;
    float shading;      // strength of slope light, 0..1
    uint32_t seed;
};
// Returns the ridge line's height for every column, so trees and lights can stand on it.
std::vector<float> paintRidge(Canvas& canvas, const Ridge& ridge);

struct PineRow {
    float density;          // trees per 100 pixels
    float minHeight, maxHeight;
    Rgb colour, snow;       // silhouette and the snow lying on its tiers
    float snowAmount;       // 0 bare .. 1 laden
    float sink;             // pixels the trunks stand below the ridge line
};
void paintPines(Canvas& canvas, std::mt19937& rng, const std::vector<float>& ground, const PineRow& row);

// A frozen lake from `shoreY` down to `bottomY`: the picture above the shore mirrored in the
// ice, dimmed and smeared sideways, over the ice's own colour.
void paintFrozenLake(Canvas& canvas, float shoreY, float bottomY, Rgb ice, uint32_t seed);

// Warm points of light (windows, a village) with soft glows, standing on `ground`.
void paintLights(Canvas& canvas, std::mt19937& rng, const std::vector<float>& ground, int count,
                 float fromX, float toX, float belowGround, Rgb colour);
