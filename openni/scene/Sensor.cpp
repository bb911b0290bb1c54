#include "Sensor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "VirtualRoom.h"

namespace vroom {
namespace {

constexpr float kDisparityNoisePx = 0.06f;  // standard deviation of the disparity reading
// The matcher compares windows of pixels, so much of the noise is shared by neighbours: a
// smooth field on a grid of this spacing carries this share of the variance.
constexpr int kNoiseGrid = 8;
constexpr float kSharedNoise = 0.8f, kOwnNoise = 0.6f;  // 0.8^2 + 0.6^2 = 1
constexpr float kSubpixelSteps = 8;         // disparity is measured in 1/8 pixel
constexpr float kEdgeJump = 0.05f;          // relative depth jump that makes a ragged edge
constexpr uint32_t kEdgeDropPer16 = 5;      // chance of losing a pixel on such an edge
constexpr int kGridColumns = kWidth / kNoiseGrid + 2, kGridRows = kHeight / kNoiseGrid + 2;

uint32_t mix(uint32_t h) {
    h ^= h >> 16;
    h *= 0x7feb352dU;
    h ^= h >> 15;
    h *= 0x846ca68bU;
    h ^= h >> 16;
    return h;
}

// Standard normal values from a fixed generator, so frames are the same on every machine.
const std::array<float, 4096>& gaussianTable() {
    static const std::array<float, 4096> table = [] {
        std::array<float, 4096> t{};
        uint32_t state = 12345;
        auto uniform = [&] {
            state = mix(state + 0x9e3779b9U);
            return (static_cast<float>(state >> 8) + 0.5f) / 16777216.0f;
        };
        for (size_t i = 0; i < t.size(); i += 2) {
            const float r = std::sqrt(-2 * std::log(uniform()));
            const float a = 2 * 3.14159265f * uniform();
            t[i] = r * std::cos(a);
            t[i + 1] = r * std::sin(a);
        }
        return t;
    }();
    return table;
}

// Marks pixels the projector cannot light. With the projector at +x, a point at column u lights
// up projector column u - f*b/z; walking each row from the right, any point whose projector
// column lies right of one already seen is hidden behind a nearer surface.
// Also keeps each pixel's true disparity (pixels) for the measurement.
void castShadows(const float* z, uint8_t* shadowed, float* disparity, float fb) {
    for (int y = 0; y < kHeight; ++y) {
        const float* row = z + y * kWidth;
        uint8_t* out = shadowed + y * kWidth;
        float* rowDisparity = disparity + y * kWidth;
        float leftmost = 1e30f;
        for (int x = kWidth - 1; x >= 0; --x) {
            rowDisparity[x] = fb / row[x];
            const float projectorColumn = x - rowDisparity[x];
            out[x] = projectorColumn > leftmost + 0.05f;
            if (!out[x] && projectorColumn < leftmost) leftmost = projectorColumn;
        }
    }
}

// Per offset inside a grid cell: the bilinear weights' norm, so the shared noise keeps unit
// variance everywhere rather than fading between grid points.
const std::array<float, kNoiseGrid * kNoiseGrid>& fieldScale() {
    static const std::array<float, kNoiseGrid * kNoiseGrid> table = [] {
        std::array<float, kNoiseGrid * kNoiseGrid> t{};
        for (int y = 0; y < kNoiseGrid; ++y) {
            for (int x = 0; x < kNoiseGrid; ++x) {
                const float fx = (x + 0.5f) / kNoiseGrid, fy = (y + 0.5f) / kNoiseGrid;
                const float a = (1 - fx) * (1 - fy), b = fx * (1 - fy), c = (1 - fx) * fy, d = fx * fy;
                t[y * kNoiseGrid + x] = 1 / std::sqrt(a * a + b * b + c * c + d * d);
            }
        }
        return t;
    }();
    return table;
}

}  // namespace

uint16_t readingLoss(Rgb colour, bool glass, float cosIncidence) {
    float loss = 0.002f;
    if (glass) {
        loss = 0.33f;
    } else if (0.3f * colour.r + 0.59f * colour.g + 0.11f * colour.b < 64) {
        loss = 0.04f;  // dark fabric, hair, shoes: little of the pattern comes back
    }
    constexpr float kGrazing = 0.2f;  // below this cosine the pattern smears
    const float c = std::fabs(cosIncidence);
    if (c < kGrazing) loss += 0.25f * (1 - c / kGrazing) * (1 - c / kGrazing);
    return static_cast<uint16_t>(std::min(65535.0f, loss * 65536));
}

void senseDepth(const float* trueZ, const uint16_t* loss, uint16_t* depth, int frame, unsigned seed) {
    const float fb = static_cast<float>(VirtualRoom::focalLengthPixels()) * kBaselineMm;
    // Work buffers per rendering thread, on the heap rather than in thread-local storage.
    static thread_local std::vector<uint8_t> shadowed(kWidth * kHeight);
    static thread_local std::vector<float> disparity(kWidth * kHeight);
    castShadows(trueZ, shadowed.data(), disparity.data(), fb);
    // Millimetres per measured disparity step; the nearest valid reading needs the most steps.
    constexpr int kMaxSteps = 2048;
    static const std::array<uint16_t, kMaxSteps> stepToMm = [fb] {
        std::array<uint16_t, kMaxSteps> t{};
        for (int k = 1; k < kMaxSteps; ++k) {
            const int mm = static_cast<int>(fb * kSubpixelSteps / k + 0.5f);
            t[k] = (mm >= kMinDepthMm && mm <= kMaxDepthMm) ? static_cast<uint16_t>(mm) : 0;
        }
        return t;
    }();
    const std::array<float, 4096>& gauss = gaussianTable();
    const uint32_t frameKey = mix(static_cast<uint32_t>(frame) * 0x85ebca6bU ^ mix(seed));
    // This frame's shared noise on the coarse grid.
    std::array<float, kGridColumns * kGridRows> field;
    for (size_t k = 0; k < field.size(); ++k)
        field[k] = gauss[mix(frameKey + 0x68e31da4U * static_cast<uint32_t>(k + 1)) >> 20];
    const std::array<float, kNoiseGrid * kNoiseGrid>& scale = fieldScale();

    for (int y = 0; y < kHeight; ++y) {
        const int gy = y / kNoiseGrid, oy = y % kNoiseGrid;
        const float fy = (oy + 0.5f) / kNoiseGrid;
        for (int x = 0; x < kWidth; ++x) {
            const int i = y * kWidth + x;
            const float z = trueZ[i];
            // One hash per pixel: bits 0-15 surface losses, 16-19 edges, 20-31 the noise value.
            const uint32_t h = mix(frameKey ^ static_cast<uint32_t>(i) * 0x9e3779b1U);
            bool lost = shadowed[i] || x >= kWidth - kDeadColumns || (h & 0xffff) < loss[i];
            if (!lost && x > 0 && x + 1 < kWidth) {
                const float left = trueZ[i - 1] - z, right = trueZ[i + 1] - z;
                const float jump = std::max(std::max(left, -left), std::max(right, -right));
                lost = jump > kEdgeJump * z && ((h >> 16) & 0xf) < kEdgeDropPer16;
            }
            if (lost || !(z < 1e6f)) {
                depth[i] = 0;
                continue;
            }
            // Disparity in 1/8 pixel steps: positive, so truncating after adding 0.5 rounds.
            const int gx = x / kNoiseGrid, ox = x % kNoiseGrid;
            const float fx = (ox + 0.5f) / kNoiseGrid;
            const float* g = &field[gy * kGridColumns + gx];
            const float shared = ((1 - fx) * (1 - fy) * g[0] + fx * (1 - fy) * g[1] + (1 - fx) * fy * g[kGridColumns] +
                                  fx * fy * g[kGridColumns + 1]) * scale[oy * kNoiseGrid + ox];
            const float noise = kOwnNoise * gauss[h >> 20] + kSharedNoise * shared;
            const float steps = (disparity[i] + kDisparityNoisePx * noise) * kSubpixelSteps;
            const int measured = static_cast<int>(steps + 0.5f);
            depth[i] = measured > 0 && measured < kMaxSteps ? stepToMm[measured] : 0;
        }
    }
}

}  // namespace vroom
