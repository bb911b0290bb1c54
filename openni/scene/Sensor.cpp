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

namespace scene {
namespace {

// Disparity is read in levels of this many pixels: a real camera of this kind gives levels
// 15-25 cm apart at 4-5 m, far coarser than its 1/8 pixel arithmetic suggests.
constexpr float kLevelPx = 0.4f;
// Noise in pixels of disparity, for a surface seen square on. Most of it drifts slowly and is
// shared by neighbours (the matcher compares windows of pixels; the pattern's contrast wanders),
// so a pixel near the edge of its level sits on one level for many frames and then hops; a
// little is each pixel's own, new every frame. Fitted to the real camera's per-pixel spread
// and frame-to-frame jumps on still walls.
constexpr float kDriftNoisePx = 0.013f, kOwnNoisePx = 0.005f;
constexpr int kDriftFrames = 16;  // the drifting field takes a fresh value this often, frames
// Some pixels are much noisier than others (speckle contrast): a fixed factor per pixel,
// log-normal with this spread.
constexpr float kPixelNoiseSpread = 0.7f;
constexpr int kNoiseGrid = 8;           // the shared noise field's grid, pixels
constexpr float kEdgeJump = 0.05f;      // relative depth jump that makes a ragged edge
constexpr uint32_t kEdgeDropPer16 = 5;  // chance of losing a pixel on such an edge
constexpr int kGridColumns = kWidth / kNoiseGrid + 2, kGridRows = kHeight / kNoiseGrid + 2;
constexpr int kMaxLevels = 256;  // beyond the nearest reading (86 px at 500 mm)
constexpr float kNoShadowYet = 1e30f;

// Per pixel flags: the pixel never reads this frame whatever the noise (in the projector's
// shadow, a dead column, nothing in range), or it lies on a ragged edge.
constexpr uint8_t kNoReadingHere = 1, kRaggedEdge = 2;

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

// Millimetres per disparity level, 0 outside the working range. One entry past the last level,
// for readings clamped there.
const std::array<int32_t, kMaxLevels + 1>& levelToMm() {
    static const std::array<int32_t, kMaxLevels + 1> table = [] {
        const float fb = focalBaseline();
        std::array<int32_t, kMaxLevels + 1> t{};
        for (int k = 1; k < kMaxLevels; ++k) {
            const int mm = static_cast<int>(fb / (k * kLevelPx) + 0.5f);
            t[k] = (mm >= kMinDepthMm && mm <= kMaxDepthMm) ? mm : 0;
        }
        return t;
    }();
    return table;
}

// The fixed factor per pixel on its noise, picked by 12 bits of the pixel's own hash.
const std::array<float, 4096>& pixelNoiseFactor() {
    static const std::array<float, 4096> table = [] {
        std::array<float, 4096> t{};
        for (size_t k = 0; k < t.size(); ++k) t[k] = std::exp(kPixelNoiseSpread * gaussianTable()[k]);
        return t;
    }();
    return table;
}

uint32_t frameKey(int frame, unsigned seed) { return mix(static_cast<uint32_t>(frame) * 0x85ebca6bU ^ mix(seed)); }

// The shared field's value at grid point k for a key.
float fieldValue(uint32_t key, size_t k) {
    return gaussianTable()[mix(key + 0x68e31da4U * static_cast<uint32_t>(k + 1)) >> 20];
}

// One frame's noise: the key of its per-pixel hashes and the drifting field on the coarse grid,
// blended from the values it takes every kDriftFrames (at unit variance throughout).
struct FrameNoise {
    FrameNoise(int frame, unsigned seed) : key(frameKey(frame, seed)) {
        const int before = (frame >= 0 ? frame : frame - kDriftFrames + 1) / kDriftFrames;
        const float a = static_cast<float>(frame - before * kDriftFrames) / kDriftFrames;
        const uint32_t keyA = frameKey(before, seed ^ 0x5bd1e995U), keyB = frameKey(before + 1, seed ^ 0x5bd1e995U);
        const float wa = (1 - a) / std::sqrt((1 - a) * (1 - a) + a * a), wb = a / std::sqrt((1 - a) * (1 - a) + a * a);
        for (size_t k = 0; k < field.size(); ++k) field[k] = wa * fieldValue(keyA, k) + wb * fieldValue(keyB, k);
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
        flags[x] = shadowed || x >= kWidth - kDeadColumns || !(z[x] < 1e6f) ? kNoReadingHere : 0;
        if (leftmostAfter) leftmostAfter[x] = leftmost;
    }
    const int first = std::min(scanned, std::max(a - 1, 0));
    for (int x = first; x < end; ++x) {
        if (x < scanned || x >= b) {
            disparity[x] = base->disparity[x];
            flags[x] = base->flags[x] & kNoReadingHere;
        }
        if (x > 0 && x + 1 < kWidth) {
            const float left = z[x - 1] - z[x], right = z[x + 1] - z[x];
            const float jump = std::max(std::max(left, -left), std::max(right, -right));
            if (jump > kEdgeJump * z[x]) flags[x] |= kRaggedEdge;
        }
    }
    return first;
}

// What measuring row y reads beside the frame's own data: the fixed tables, the noise grid from
// the grid row above it on, and the bilinear weights at the row's offset in its grid cell, one
// per column offset.
struct RowTables {
    const float* gauss;
    const float* factor;
    const int32_t* mm;
    const float* field;
    const float *wa, *wb, *wc, *wd, *scale;
};

inline RowTables rowTables(int y, const FrameNoise& noise) {
    const FieldWeights& w = fieldWeights();
    const int cell = (y % kNoiseGrid) * kNoiseGrid;
    return {gaussianTable().data(),
            pixelNoiseFactor().data(),
            levelToMm().data(),
            &noise.field[(y / kNoiseGrid) * kGridColumns],
            &w.a[cell],
            &w.b[cell],
            &w.c[cell],
            &w.d[cell],
            &w.scale[cell]};
}

// The measurement of one row. Two hashes per pixel: the frame's (bits 0-11 surface losses, 12-15
// edges, 20-31 the own noise) and the pixel's fixed one (bits 0-15 where in its level the pixel
// sits, 20-31 its noise factor). Levels are positive, so truncating after adding 0.5 rounds.
void senseRow(int y, const float* disparity, const uint16_t* surface, const uint8_t* flags, const FrameNoise& noise,
              uint16_t* depth) {
    const RowTables t = rowTables(y, noise);
    const float* g = t.field;
    float shared[kWidth];
    for (int gx = 0; gx < kWidth / kNoiseGrid; ++gx) {
        for (int ox = 0; ox < kNoiseGrid; ++ox) {
            shared[gx * kNoiseGrid + ox] = (t.wa[ox] * g[gx] + t.wb[ox] * g[gx + 1] + t.wc[ox] * g[gx + kGridColumns] +
                                            t.wd[ox] * g[gx + kGridColumns + 1]) *
                                           t.scale[ox];
        }
    }
    const uint32_t rowStart = static_cast<uint32_t>(y * kWidth);
    for (int x = 0; x < kWidth; ++x) {
        const uint32_t i = rowStart + static_cast<uint32_t>(x);
        const uint32_t h = mix(noise.key ^ i * 0x9e3779b1U);
        const uint32_t p = mix(i * 0x2c1b3c6dU ^ 0x297a2d39U);
        const uint32_t lossChance = surface[x] & kNeverReads;
        const float g = static_cast<float>(surface[x] >> kNoiseGainShift);
        const float n =
            t.factor[p >> 20] * ((1 + 2 * g) * kDriftNoisePx * shared[x] + (1 + g) * kOwnNoisePx * t.gauss[h >> 20]);
        const float offset = static_cast<float>(p & 0xffff) * (1.0f / 65536) - 0.5f;
        const float level = (disparity[x] + n) * (1 / kLevelPx) + offset + 0.5f;
        // Clamped before the conversion so that any input converts; the clamped ends read 0.
        const int k = static_cast<int>(std::max(-1.0f, std::min(static_cast<float>(kMaxLevels), level)));
        const bool lost = (flags[x] & kNoReadingHere) | ((h & 0xfff) < lossChance) | (lossChance == kNeverReads) |
                          (((flags[x] & kRaggedEdge) != 0) & (((h >> 12) & 0xf) < kEdgeDropPer16));
        depth[x] = lost ? 0 : static_cast<uint16_t>(t.mm[std::max(k, 0)]);
    }
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) inline __m256i mix8(__m256i h) {
    h = _mm256_xor_si256(h, _mm256_srli_epi32(h, 16));
    h = _mm256_mullo_epi32(h, _mm256_set1_epi32(0x7feb352d));
    h = _mm256_xor_si256(h, _mm256_srli_epi32(h, 15));
    h = _mm256_mullo_epi32(h, _mm256_set1_epi32(static_cast<int>(0x846ca68bU)));
    return _mm256_xor_si256(h, _mm256_srli_epi32(h, 16));
}

// senseRow eight pixels at a time: the same operations in the same order, so the same values.
__attribute__((target("avx2"))) void senseRowAvx2(int y, const float* disparity, const uint16_t* surface,
                                                  const uint8_t* flags, const FrameNoise& noise, uint16_t* depth) {
    const RowTables t = rowTables(y, noise);
    const float* g = t.field;
    static_assert(kNoiseGrid == 8, "one grid cell per vector");
    const __m256 wa = _mm256_loadu_ps(t.wa), wb = _mm256_loadu_ps(t.wb), wc = _mm256_loadu_ps(t.wc),
                 wd = _mm256_loadu_ps(t.wd), scale = _mm256_loadu_ps(t.scale);
    const __m256i key = _mm256_set1_epi32(static_cast<int>(noise.key));
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i golden = _mm256_set1_epi32(static_cast<int>(0x9e3779b1U));
    const __m256i pixelMul = _mm256_set1_epi32(0x2c1b3c6d), pixelXor = _mm256_set1_epi32(0x297a2d39);
    const __m256i low12 = _mm256_set1_epi32(0xfff), low16 = _mm256_set1_epi32(0xffff);
    const __m256i nibble = _mm256_set1_epi32(0xf), never = _mm256_set1_epi32(kNeverReads);
    const __m256i edgeDrop = _mm256_set1_epi32(kEdgeDropPer16), zero = _mm256_setzero_si256();
    const __m256i noReading = _mm256_set1_epi32(kNoReadingHere), raggedEdge = _mm256_set1_epi32(kRaggedEdge);
    const __m256 one = _mm256_set1_ps(1), two = _mm256_set1_ps(2);
    const __m256 driftSigma = _mm256_set1_ps(kDriftNoisePx), ownSigma = _mm256_set1_ps(kOwnNoisePx);
    const __m256 perLevel = _mm256_set1_ps(1 / kLevelPx), perOffset = _mm256_set1_ps(1.0f / 65536);
    const __m256 half = _mm256_set1_ps(0.5f), top = _mm256_set1_ps(static_cast<float>(kMaxLevels));
    const __m256 bottom = _mm256_set1_ps(-1.0f);
    const int rowStart = y * kWidth;
    for (int x = 0; x < kWidth; x += kNoiseGrid) {
        const __m256i i = _mm256_add_epi32(_mm256_set1_epi32(rowStart + x), lanes);
        const __m256i h = mix8(_mm256_xor_si256(key, _mm256_mullo_epi32(i, golden)));
        const __m256i p = mix8(_mm256_xor_si256(_mm256_mullo_epi32(i, pixelMul), pixelXor));

        const int gx = x / kNoiseGrid;
        __m256 shared = _mm256_mul_ps(wa, _mm256_set1_ps(g[gx]));
        shared = _mm256_add_ps(shared, _mm256_mul_ps(wb, _mm256_set1_ps(g[gx + 1])));
        shared = _mm256_add_ps(shared, _mm256_mul_ps(wc, _mm256_set1_ps(g[gx + kGridColumns])));
        shared = _mm256_add_ps(shared, _mm256_mul_ps(wd, _mm256_set1_ps(g[gx + kGridColumns + 1])));
        shared = _mm256_mul_ps(shared, scale);

        const __m256i s = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(surface + x)));
        const __m256i lossChance = _mm256_and_si256(s, low12);
        const __m256 gain = _mm256_cvtepi32_ps(_mm256_srli_epi32(s, kNoiseGainShift));
        const __m256 drift =
            _mm256_mul_ps(_mm256_mul_ps(_mm256_add_ps(one, _mm256_mul_ps(two, gain)), driftSigma), shared);
        const __m256 own = _mm256_mul_ps(_mm256_mul_ps(_mm256_add_ps(one, gain), ownSigma),
                                         _mm256_i32gather_ps(t.gauss, _mm256_srli_epi32(h, 20), 4));
        const __m256 n =
            _mm256_mul_ps(_mm256_i32gather_ps(t.factor, _mm256_srli_epi32(p, 20), 4), _mm256_add_ps(drift, own));
        const __m256 offset =
            _mm256_sub_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(p, low16)), perOffset), half);
        __m256 level = _mm256_mul_ps(_mm256_add_ps(_mm256_loadu_ps(disparity + x), n), perLevel);
        level = _mm256_add_ps(_mm256_add_ps(level, offset), half);
        // min returns its second operand for NaN, as the scalar std::min(top, level) does.
        level = _mm256_max_ps(_mm256_min_ps(level, top), bottom);
        const __m256i k = _mm256_max_epi32(_mm256_cvttps_epi32(level), zero);
        const __m256i value = _mm256_i32gather_epi32(t.mm, k, 4);

        const __m256i f = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(flags + x)));
        const __m256i unlit = _mm256_cmpeq_epi32(_mm256_and_si256(f, noReading), noReading);
        const __m256i surfaceLoss = _mm256_or_si256(_mm256_cmpgt_epi32(lossChance, _mm256_and_si256(h, low12)),
                                                    _mm256_cmpeq_epi32(lossChance, never));
        const __m256i edge =
            _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_and_si256(f, raggedEdge), raggedEdge),
                             _mm256_cmpgt_epi32(edgeDrop, _mm256_and_si256(_mm256_srli_epi32(h, 12), nibble)));
        const __m256i lost = _mm256_or_si256(unlit, _mm256_or_si256(surfaceLoss, edge));
        const __m256i out = _mm256_andnot_si256(lost, value);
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
void senseRowAvx2(int y, const float* disparity, const uint16_t* surface, const uint8_t* flags, const FrameNoise& noise,
                  uint16_t* depth) {
    senseRow(y, disparity, surface, flags, noise, depth);
}
bool hasAvx2() { return false; }
#endif

// The fastest measurement this processor runs.
void senseRowFast(int y, const float* disparity, const uint16_t* surface, const uint8_t* flags, const FrameNoise& noise,
                  uint16_t* depth) {
    if (hasAvx2()) {
        senseRowAvx2(y, disparity, surface, flags, noise, depth);
    } else {
        senseRow(y, disparity, surface, flags, noise, depth);
    }
}

}  // namespace

uint16_t surfaceReading(Rgb colour, Material material, float cosIncidence) {
    const bool dark = 0.3f * colour.r + 0.59f * colour.g + 0.11f * colour.b < 64;
    if (material == Material::Furniture && dark) return kNeverReads;
    float loss = 0.002f;
    if (material == Material::Glass) {
        loss = 0.33f;
    } else if (dark) {
        loss = 0.04f;  // dark fabric, hair, shoes: little of the pattern comes back
    }
    // Grazing: losses grow sevenfold from a cosine of 0.4 to 0.27, as a real camera's floor
    // does from 2.3 m to 3.6 m; the drifting noise grows from 0.4 on, 21-fold at 0.27.
    const float c = std::fabs(cosIncidence);
    const float grazingLoss = std::min(1.0f, 0.17f * std::exp((0.27f - c) / 0.067f));
    loss = 1 - (1 - loss) * (1 - grazingLoss);
    const float over = std::max(0.0f, 0.4f - c) / 0.13f;
    const int gain = static_cast<int>(std::min(15.0f, 10 * over * over + 0.5f));
    const int chance = loss >= 1 ? kNeverReads : std::min(kNeverReads - 1, static_cast<int>(loss * 4096 + 0.5f));
    return static_cast<uint16_t>(chance | gain << kNoiseGainShift);
}

void senseDepth(const float* trueZ, const uint16_t* surface, uint16_t* depth, int frame, unsigned seed) {
    const float fb = focalBaseline();
    const FrameNoise noise(frame, seed);
    float disparity[kWidth];
    uint8_t flags[kWidth];
    for (int y = 0; y < kHeight; ++y) {
        const int row = y * kWidth;
        prepareRow(trueZ + row, 0, kWidth, nullptr, fb, disparity, flags);
        senseRow(y, disparity, surface + row, flags, noise, depth + row);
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

void StaticSensor::sense(const float* trueZ, const uint16_t* surface, const Span* changed, uint16_t* depth, int frame,
                         unsigned seed) const {
    const float fb = focalBaseline();
    const FrameNoise noise(frame, seed);
    float disparity[kWidth];
    uint8_t flags[kWidth];
    for (int y = 0; y < kHeight; ++y) {
        const int row = y * kWidth;
        const int a = std::max(changed[y].x0, 0), b = std::min(changed[y].x1, kWidth);
        if (a >= b) {
            senseRowFast(y, &disparity_[row], surface + row, &flags_[row], noise, depth + row);
            continue;
        }
        const StaticRow base{&disparity_[row], &flags_[row], &leftmostAfter_[y * (kWidth + 1)]};
        std::memcpy(disparity, base.disparity, sizeof disparity);
        std::memcpy(flags, base.flags, sizeof flags);
        prepareRow(trueZ + row, a, b, &base, fb, disparity, flags);
        senseRowFast(y, disparity, surface + row, flags, noise, depth + row);
    }
}

}  // namespace scene
