/*
 * Collects colour as unbounded linear floats and turns it into bytes only in the two writers,
 * which clamp and gamma-encode. Alpha is kept apart: set() stores it, while blend(), add() and
 * glow() leave it alone. A new canvas is black with alpha 0, so pixels that were only blended or
 * lit come out fully transparent in writePam, while writePpm ignores alpha.
 */
#include "Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

float clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

float smoothstep(float edge0, float edge1, float v) {
    float t = clamp01((v - edge0) / (edge1 - edge0));
    return t * t * (3 - 2 * t);
}

Canvas::Canvas(int width, int height) : w(width), h(height), c(width * height), a(width * height, 0) {}

Rgb Canvas::get(int x, int y) const { return c[index(x, y)]; }

// Unlike blend() and add(), get() and set() do not check bounds; the caller keeps x and y inside
// the picture.
void Canvas::set(int x, int y, Rgb colour, float alpha) {
    c[index(x, y)] = colour;
    a[index(x, y)] = alpha;
}

void Canvas::blend(int x, int y, Rgb colour, float coverage) {
    if (x < 0 || y < 0 || x >= w || y >= h || coverage <= 0) return;
    Rgb& p = c[index(x, y)];
    p = mix(p, colour, std::min(coverage, 1.0f));
}

void Canvas::add(int x, int y, Rgb colour) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    Rgb& p = c[index(x, y)];
    p = p + colour;
}

void Canvas::glow(float cx, float cy, float sigma, Rgb peak) {
    // The 0.002 cut-off below is reached at about 3.5 sigma, so a square of 4 sigma loses nothing.
    int reach = static_cast<int>(std::ceil(sigma * 4));
    for (int y = static_cast<int>(cy) - reach; y <= static_cast<int>(cy) + reach; ++y) {
        for (int x = static_cast<int>(cx) - reach; x <= static_cast<int>(cx) + reach; ++x) {
            float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
            float f = std::exp(-(dx * dx + dy * dy) / (2 * sigma * sigma));
            if (f > 0.002f) add(x, y, peak * f);
        }
    }
}

namespace {
unsigned char toByte(float v, float dither) {
    // The dither is added after encoding, in units of one output step. Linear 0.5 encodes to
    // 186.08, so noise of up to half a step gives mostly 186 and now and then 187, which keeps the
    // average right.
    float s = std::pow(clamp01(v), 1 / 2.2f) * 255.0f + dither;
    return static_cast<unsigned char>(std::min(255.0f, std::max(0.0f, std::round(s))));
}
}  // namespace

// Colours are kept in linear light and written gamma-encoded.
bool Canvas::writePpm(const std::string& path, unsigned seed) const {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "P6\n%d %d\n255\n", w, h);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    std::vector<unsigned char> row(w * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            Rgb p = c[index(x, y)];
            row[x * 3 + 0] = toByte(p.r, noise(rng));
            row[x * 3 + 1] = toByte(p.g, noise(rng));
            row[x * 3 + 2] = toByte(p.b, noise(rng));
        }
        std::fwrite(row.data(), 1, row.size(), f);
    }
    return std::fclose(f) == 0;
}

bool Canvas::writePam(const std::string& path) const {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fprintf(f, "P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n", w, h);
    std::vector<unsigned char> row(w * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            Rgb p = c[index(x, y)];
            row[x * 4 + 0] = toByte(p.r, 0);
            row[x * 4 + 1] = toByte(p.g, 0);
            row[x * 4 + 2] = toByte(p.b, 0);
            // Alpha is coverage, not light, so it is scaled without gamma: 0.5 becomes 128.
            row[x * 4 + 3] = static_cast<unsigned char>(std::round(clamp01(a[index(x, y)]) * 255));
        }
        std::fwrite(row.data(), 1, row.size(), f);
    }
    return std::fclose(f) == 0;
}
