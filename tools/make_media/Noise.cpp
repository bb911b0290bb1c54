/*
 * Gives each whole number a fixed pseudo-random value, hashed from it and the seed, and blends
 * smoothly between neighbours. The fbm overloads stack ever finer, weaker layers of this and
 * divide by the summed weights, which keeps the range at about -1..1. Nothing is stored but the
 * seed, so equal input gives equal output.
 */
#include "Noise.h"

#include <cmath>

namespace {
uint32_t hash(uint32_t v) {
    v ^= v >> 16; v *= 0x7feb352dU; v ^= v >> 15; v *= 0x846ca68bU; v ^= v >> 16;
    return v;
}
// Slope and curvature are zero at 0 and 1, so neighbouring cells join without a crease.
float fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }
float lerp(float a, float b, float t) { return a + (b - a) * t; }
}  // namespace

float Noise::lattice(int32_t i) const {
    return hash(static_cast<uint32_t>(i) * 0x9E3779B1U + seed) / 2147483648.0f - 1.0f;
}

float Noise::lattice(int32_t i, int32_t j) const {
    return lattice(static_cast<int32_t>(hash(static_cast<uint32_t>(j) + seed * 31U)) + i);
}

float Noise::at(float x) const {
    float fl = std::floor(x);
    int32_t i = static_cast<int32_t>(fl);
    return lerp(lattice(i), lattice(i + 1), fade(x - fl));
}

float Noise::at(float x, float y) const {
    float fx = std::floor(x), fy = std::floor(y);
    int32_t i = static_cast<int32_t>(fx), j = static_cast<int32_t>(fy);
    float u = fade(x - fx), v = fade(y - fy);
    return lerp(lerp(lattice(i, j), lattice(i + 1, j), u), lerp(lattice(i, j + 1), lattice(i + 1, j + 1), u), v);
}

float Noise::fbm(float x, int octaves) const {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        // Shifting each octave keeps their lattice points from all lining up at x = 0.
        sum += amp * at(x + o * 17.3f);
        norm += amp;
        x *= 2.03f;
        amp *= 0.5f;
    }
    // `octaves` must be at least 1, or this divides zero by zero.
    return sum / norm;
}

float Noise::fbm(float x, float y, int octaves) const {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * at(x + o * 17.3f, y - o * 9.1f);
        norm += amp;
        x *= 2.03f;
        y *= 2.03f;
        amp *= 0.5f;
    }
    return sum / norm;
}
