#pragma once
// Smooth value noise, seeded, for ridge lines, textures and aurora rays.

#include <cstdint>

class Noise {
public:
    explicit Noise(uint32_t seed) : seed(seed) {}

    float at(float x) const;                       // 1D, -1..1
    float at(float x, float y) const;              // 2D, -1..1
    float fbm(float x, int octaves) const;         // sum of octaves, about -1..1
    float fbm(float x, float y, int octaves) const;

private:
    float lattice(int32_t i) const;
    float lattice(int32_t i, int32_t j) const;
    uint32_t seed;
};
