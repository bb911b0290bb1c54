#include "Sensor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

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
constexpr int kMaxSteps = 2048;             // 11 bits of disparity steps
constexpr float kNoShadowYet = 1e30f;

// Per pixel flags: the pixel never reads this frame whatever the noise (in the projector's
// shadow, a dead column, nothing in range), or it lies on a ragged edge.
constexpr uint8_t kNeverRead = 1, kRaggedEdge = 2;

inline uint32_t mix(uint32_t h) {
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
            const float a = 2 * kPi * uniform();
            t[i] = r * std::cos(a);
            t[i + 1] = r * std::sin(a);
        }
        return t;
    }();
    return table;
}

// Per offset inside a grid cell: the bilinear weights of the four grid points around, and their
// norm's inverse, so the shared noise keeps unit variance everywhere rather than fading between
// grid points.
struct FieldWeights {
    std::array<float, kNoiseGrid * kNoiseGrid> a, b, c, d, scale;
};

const FieldWeights& fieldWeights() {
    static const FieldWeights table = [] {
        FieldWeights t{};
        for (int y = 0; y < kNoiseGrid; ++y) {
            for (int x = 0; x < kNoiseGrid; ++x) {
                const float fx = (x + 0.5f) / kNoiseGrid, fy = (y + 0.5f) / kNoiseGrid;
                const float a = (1 - fx) * (1 - fy), b = fx * (1 - fy), c = (1 - fx) * fy, d = fx * fy;
                const int k = y * kNoiseGrid + x;
                t.a[k] = a;
                t.b[k] = b;
                t.c[k] = c;
                t.d[k] = d;
                t.scale[k] = 1 / std::sqrt(a * a + b * b + c * c + d * d);
            }
        }
        return t;
    }();
    return table;
}

float focalBaseline() { return static_cast<float>(VirtualRoom::focalLengthPixels()) * kBaselineMm; }

// Millimetres per measured disparity step, 0 outside the working range; the nearest valid
// reading needs the most steps. One entry past the last step, for readings clamped there;
// 32 bits an entry for vector gathers.
const std::array<int32_t, kMaxSteps + 1>& stepToMm() {
    static const std::array<int32_t, kMaxSteps + 1> table = [] {
        const float fb = focalBaseline();
        std::array<int32_t, kMaxSteps + 1> t{};
        for (int k = 1; k < kMaxSteps; ++k) {
            const int mm = static_cast<int>(fb * kSubpixelSteps / k + 0.5f);
            t[k] = (mm >= kMinDepthMm && mm <= kMaxDepthMm) ? mm : 0;
        }
        return t;
    }();
    return table;
}

// One frame's noise: the key of its per-pixel hashes and its shared field on the coarse grid.
struct FrameNoise {
    FrameNoise(int frame, unsigned seed) : key(mix(static_cast<uint32_t>(frame) * 0x85ebca6bU ^ mix(seed))) {
        const std::array<float, 4096>& gauss = gaussianTable();
        for (size_t k = 0; k < field.size(); ++k)
            field[k] = gauss[mix(key + 0x68e31da4U * static_cast<uint32_t>(k + 1)) >> 20];
    }
    uint32_t key;
    std::array<float, kGridColumns * kGridRows> field;
};

// The static picture's row data, for a row that differs from it only in part.
struct StaticRow {
    const float* disparity;
    const uint8_t* flags;
    const float* leftmostAfter;  // kWidth + 1
};

// Works out row data from the row's true depths `z` where it may differ from the static
// picture's: z differs only in columns [a, b) (without a static row, a = 0 and b = kWidth).
//
// Shadows: with the projector at +x, a point at column u lights up projector column u - f*b/z;
// walking the row from the right, any point whose projector column lies right of one already
// seen is hidden behind a nearer surface. Columns from b on keep the static scan's state; left
// of a, once the scan's state is the static one again, the rest of the row is static too.
// Ragged edges: a depth jump to either neighbour, so they reach one column beyond [a, b).
//
// Writes disparity and flags for columns [first, min(b + 1, kWidth)) and returns first.
// `leftmostAfter`, when not null, receives the scan's state after each column (kWidth + 1).
int prepareRow(const float* z, int a, int b, const StaticRow* base, float fb, float* disparity, uint8_t* flags,
               float* leftmostAfter = nullptr) {
    const int end = std::min(b + 1, kWidth);
    float leftmost = base ? base->leftmostAfter[b] : kNoShadowYet;
    if (leftmostAfter) leftmostAfter[kWidth] = leftmost;
    for (int x = a; x < b; ++x) disparity[x] = fb / z[x];
    int scanned = 0;  // first column the scan reached
    for (int x = b - 1; x >= 0; --x) {
        if (x < a) {
            if (leftmost == base->leftmostAfter[x + 1]) {
                scanned = x + 1;
                break;
            }
            disparity[x] = base->disparity[x];
        }
        const float projectorColumn = x - disparity[x];
        const bool shadowed = projectorColumn > leftmost + 0.05f;
        if (!shadowed && projectorColumn < leftmost) leftmost = projectorColumn;
        flags[x] = shadowed || x >= kWidth - kDeadColumns || !(z[x] < 1e6f) ? kNeverRead : 0;
        if (leftmostAfter) leftmostAfter[x] = leftmost;
    }
    const int first = std::min(scanned, std::max(a - 1, 0));
    for (int x = first; x < end; ++x) {
        if (x < scanned || x >= b) {
            disparity[x] = base->disparity[x];
            flags[x] = base->flags[x] & kNeverRead;
        }
        if (x > 0 && x + 1 < kWidth) {
            const float left = z[x - 1] - z[x], right = z[x + 1] - z[x];
            const float jump = std::max(std::max(left, -left), std::max(right, -right));
            if (jump > kEdgeJump * z[x]) flags[x] |= kRaggedEdge;
        }
    }
    return first;
}

// The measurement of one row. One hash per pixel: bits 0-15 surface losses, 16-19 edges, 20-31
// the noise value. Disparity in 1/8 pixel steps: positive, so truncating after adding 0.5 rounds.
void senseRow(int y, const float* disparity, const uint16_t* loss, const uint8_t* flags, const FrameNoise& noise,
              uint16_t* depth) {
    const std::array<float, 4096>& gauss = gaussianTable();
    const std::array<int32_t, kMaxSteps + 1>& steps = stepToMm();
    const FieldWeights& w = fieldWeights();
    const int oy = y % kNoiseGrid;
    const float* g = &noise.field[(y / kNoiseGrid) * kGridColumns];
    const float *wa = &w.a[oy * kNoiseGrid], *wb = &w.b[oy * kNoiseGrid], *wc = &w.c[oy * kNoiseGrid],
                *wd = &w.d[oy * kNoiseGrid], *scale = &w.scale[oy * kNoiseGrid];

    uint32_t hash[kWidth];
    float shared[kWidth];
    const uint32_t rowStart = static_cast<uint32_t>(y * kWidth);
    for (int x = 0; x < kWidth; ++x) hash[x] = mix(noise.key ^ (rowStart + static_cast<uint32_t>(x)) * 0x9e3779b1U);
    for (int gx = 0; gx < kWidth / kNoiseGrid; ++gx) {
        for (int ox = 0; ox < kNoiseGrid; ++ox) {
            shared[gx * kNoiseGrid + ox] = (wa[ox] * g[gx] + wb[ox] * g[gx + 1] + wc[ox] * g[gx + kGridColumns] +
                                            wd[ox] * g[gx + kGridColumns + 1]) * scale[ox];
        }
    }
    for (int x = 0; x < kWidth; ++x) {
        const uint32_t h = hash[x];
        const bool lost = (flags[x] & kNeverRead) | ((h & 0xffff) < loss[x]) |
                          (((flags[x] & kRaggedEdge) != 0) & (((h >> 16) & 0xf) < kEdgeDropPer16));
        const float n = kOwnNoise * gauss[h >> 20] + kSharedNoise * shared[x];
        const float measured = (disparity[x] + kDisparityNoisePx * n) * kSubpixelSteps + 0.5f;
        // Clamped before the conversion so that any input converts; the clamped ends read 0.
        const int step = static_cast<int>(std::max(-1.0f, std::min(static_cast<float>(kMaxSteps), measured)));
        depth[x] = lost ? 0 : static_cast<uint16_t>(steps[std::max(step, 0)]);
    }
}

#if defined(__x86_64__) || defined(__i386__)
// senseRow eight pixels at a time: the same operations in the same order, so the same values.
__attribute__((target("avx2"))) void senseRowAvx2(int y, const float* disparity, const uint16_t* loss,
                                                  const uint8_t* flags, const FrameNoise& noise, uint16_t* depth) {
    const float* gauss = gaussianTable().data();
    const int* steps = stepToMm().data();
    const FieldWeights& w = fieldWeights();
    const int oy = y % kNoiseGrid;
    const float* g = &noise.field[(y / kNoiseGrid) * kGridColumns];
    static_assert(kNoiseGrid == 8, "one grid cell per vector");
    const __m256 wa = _mm256_loadu_ps(&w.a[oy * kNoiseGrid]), wb = _mm256_loadu_ps(&w.b[oy * kNoiseGrid]),
                 wc = _mm256_loadu_ps(&w.c[oy * kNoiseGrid]), wd = _mm256_loadu_ps(&w.d[oy * kNoiseGrid]),
                 scale = _mm256_loadu_ps(&w.scale[oy * kNoiseGrid]);
    const __m256i key = _mm256_set1_epi32(static_cast<int>(noise.key));
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i golden = _mm256_set1_epi32(static_cast<int>(0x9e3779b1U));
    const __m256i m1 = _mm256_set1_epi32(0x7feb352d), m2 = _mm256_set1_epi32(static_cast<int>(0x846ca68bU));
    const __m256i lowBits = _mm256_set1_epi32(0xffff), nibble = _mm256_set1_epi32(0xf);
    const __m256i edgeDrop = _mm256_set1_epi32(kEdgeDropPer16), zero = _mm256_setzero_si256();
    const __m256i neverRead = _mm256_set1_epi32(kNeverRead), raggedEdge = _mm256_set1_epi32(kRaggedEdge);
    const __m256 own = _mm256_set1_ps(kOwnNoise), sharedShare = _mm256_set1_ps(kSharedNoise);
    const __m256 sigma = _mm256_set1_ps(kDisparityNoisePx), subpixel = _mm256_set1_ps(kSubpixelSteps);
    const __m256 half = _mm256_set1_ps(0.5f), top = _mm256_set1_ps(static_cast<float>(kMaxSteps));
    const __m256 bottom = _mm256_set1_ps(-1.0f);
    const int rowStart = y * kWidth;
    for (int x = 0; x < kWidth; x += kNoiseGrid) {
        __m256i h = _mm256_add_epi32(_mm256_set1_epi32(rowStart + x), lanes);
        h = _mm256_xor_si256(key, _mm256_mullo_epi32(h, golden));
        h = _mm256_xor_si256(h, _mm256_srli_epi32(h, 16));
        h = _mm256_mullo_epi32(h, m1);
        h = _mm256_xor_si256(h, _mm256_srli_epi32(h, 15));
        h = _mm256_mullo_epi32(h, m2);
        h = _mm256_xor_si256(h, _mm256_srli_epi32(h, 16));

        const int gx = x / kNoiseGrid;
        __m256 shared = _mm256_mul_ps(wa, _mm256_set1_ps(g[gx]));
        shared = _mm256_add_ps(shared, _mm256_mul_ps(wb, _mm256_set1_ps(g[gx + 1])));
        shared = _mm256_add_ps(shared, _mm256_mul_ps(wc, _mm256_set1_ps(g[gx + kGridColumns])));
        shared = _mm256_add_ps(shared, _mm256_mul_ps(wd, _mm256_set1_ps(g[gx + kGridColumns + 1])));
        shared = _mm256_mul_ps(shared, scale);

        const __m256 own8 = _mm256_i32gather_ps(gauss, _mm256_srli_epi32(h, 20), 4);
        const __m256 n = _mm256_add_ps(_mm256_mul_ps(own, own8), _mm256_mul_ps(sharedShare, shared));
        __m256 measured = _mm256_add_ps(_mm256_loadu_ps(disparity + x), _mm256_mul_ps(sigma, n));
        measured = _mm256_add_ps(_mm256_mul_ps(measured, subpixel), half);
        // min returns its second operand for NaN, as the scalar std::min(top, measured) does.
        measured = _mm256_max_ps(_mm256_min_ps(measured, top), bottom);
        const __m256i step = _mm256_max_epi32(_mm256_cvttps_epi32(measured), zero);
        const __m256i mm = _mm256_i32gather_epi32(steps, step, 4);

        const __m128i flagBytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(flags + x));
        const __m256i f = _mm256_cvtepu8_epi32(flagBytes);
        const __m256i l = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(loss + x)));
        const __m256i never = _mm256_cmpeq_epi32(_mm256_and_si256(f, neverRead), neverRead);
        const __m256i surfaceLoss = _mm256_cmpgt_epi32(l, _mm256_and_si256(h, lowBits));
        const __m256i edge = _mm256_and_si256(
            _mm256_cmpeq_epi32(_mm256_and_si256(f, raggedEdge), raggedEdge),
            _mm256_cmpgt_epi32(edgeDrop, _mm256_and_si256(_mm256_srli_epi32(h, 16), nibble)));
        const __m256i lost = _mm256_or_si256(never, _mm256_or_si256(surfaceLoss, edge));
        const __m256i out = _mm256_andnot_si256(lost, mm);
        // Values up to kMaxDepthMm: pack to 16 bits and put the two lanes' halves in order.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(out, out), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(depth + x), _mm256_castsi256_si128(packed));
    }
}

bool hasAvx2() {
    static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return has;
}
#else
void senseRowAvx2(int y, const float* disparity, const uint16_t* loss, const uint8_t* flags,
                  const FrameNoise& noise, uint16_t* depth) {
    senseRow(y, disparity, loss, flags, noise, depth);
}
bool hasAvx2() { return false; }
#endif

// The fastest measurement this processor runs.
void senseRowFast(int y, const float* disparity, const uint16_t* loss, const uint8_t* flags, const FrameNoise& noise,
                  uint16_t* depth) {
    if (hasAvx2()) {
        senseRowAvx2(y, disparity, loss, flags, noise, depth);
    } else {
        senseRow(y, disparity, loss, flags, noise, depth);
    }
}

}  // namespace

void senseDepth(const float* trueZ, const uint16_t* loss, uint16_t* depth, int frame, unsigned seed) {
    const float fb = focalBaseline();
    const FrameNoise noise(frame, seed);
    float disparity[kWidth];
    uint8_t flags[kWidth];
    for (int y = 0; y < kHeight; ++y) {
        const int row = y * kWidth;
        prepareRow(trueZ + row, 0, kWidth, nullptr, fb, disparity, flags);
        senseRow(y, disparity, loss + row, flags, noise, depth + row);
    }
}

StaticSensor::StaticSensor(const float* trueZ)
    : disparity_(kWidth * kHeight), flags_(kWidth * kHeight), leftmostAfter_((kWidth + 1) * kHeight) {
    const float fb = focalBaseline();
    for (int y = 0; y < kHeight; ++y) {
        const int row = y * kWidth;
        prepareRow(trueZ + row, 0, kWidth, nullptr, fb, &disparity_[row], &flags_[row],
                   &leftmostAfter_[y * (kWidth + 1)]);
    }
}

void StaticSensor::sense(const float* trueZ, const uint16_t* loss, const Span* changed, uint16_t* depth, int frame,
                         unsigned seed) const {
    const float fb = focalBaseline();
    const FrameNoise noise(frame, seed);
    float disparity[kWidth];
    uint8_t flags[kWidth];
    for (int y = 0; y < kHeight; ++y) {
        const int row = y * kWidth;
        const int a = std::max(changed[y].x0, 0), b = std::min(changed[y].x1, kWidth);
        if (a >= b) {
            senseRowFast(y, &disparity_[row], loss + row, &flags_[row], noise, depth + row);
            continue;
        }
        const StaticRow base{&disparity_[row], &flags_[row], &leftmostAfter_[y * (kWidth + 1)]};
        std::memcpy(disparity, base.disparity, sizeof disparity);
        std::memcpy(flags, base.flags, sizeof flags);
        prepareRow(trueZ + row, a, b, &base, fb, disparity, flags);
        senseRowFast(y, disparity, loss + row, flags, noise, depth + row);
    }
}

}  // namespace vroom
