/*
 * Synthesises short mono sounds from a table of designs and stores them as WAV files. soundDesigns
 * gives the table, synthesise turns an entry into samples with the voice it names, and writeWav
 * encodes the result. The voices needn't care about loudness or clicks, because synthesise shapes
 * both ends and sets the level for them all.
 */
#include "Sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>

namespace {

constexpr int kRate = 44100;
constexpr float kTwoPi = 6.28318531f;

// Inharmonic partials of a small glass bell.
float bell(float t, float f, float decay) {
    const float ratio[] = {1.0f, 2.0f, 2.76f, 5.40f, 8.93f};
    const float amp[] = {1.0f, 0.25f, 0.45f, 0.2f, 0.08f};
    float v = 0;
    // Higher partials die sooner: the fifth decays 4.2 times as fast as the first, so the strike
    // is bright and the tail nearly pure.
    for (int k = 0; k < 5; ++k) v += amp[k] * std::sin(kTwoPi * f * ratio[k] * t) * std::exp(-t * (1 + 0.8f * k) / decay);
    return v;
}

// A hammered steel bar: nearly pure, with a short metallic tick at the strike.
float celesta(float t, float f, float decay) {
    float v = std::sin(kTwoPi * f * t) * std::exp(-t / decay);
    v += 0.22f * std::sin(kTwoPi * 2 * f * t) * std::exp(-t / (decay * 0.5f));
    v += 0.06f * std::sin(kTwoPi * 3 * f * t) * std::exp(-t / (decay * 0.3f));
    v += 0.15f * std::sin(kTwoPi * 4.2f * f * t) * std::exp(-t / 0.008f);
    return v;
}

float fmChime(float t, float f, float decay) {
    // The modulation fades twice as fast as the tone, so the chime starts rich in overtones and
    // ends close to a plain sine.
    float index = 2.2f * std::exp(-t / (decay * 0.5f));
    return std::sin(kTwoPi * f * t + index * std::sin(kTwoPi * f * 3.5f * t)) * std::exp(-t / decay);
}

float tink(float t, float f, float decay) {
    return (std::sin(kTwoPi * f * t) + 0.12f * std::sin(kTwoPi * 2.01f * f * t)) * std::exp(-t / decay);
}

// Karplus-Strong: a burst of soft noise circulating in a delay line with gentle damping.
std::vector<float> pluck(int count, float f, float decay) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> noise(-1, 1);
    // The delay must be a whole number of samples, at least one: 784 Hz gives 56.25, rounded to
    // 56.
    int period = static_cast<int>(std::round(kRate / f));
    std::vector<float> line(period);
    float previous = 0;
    for (float& s : line) {   // low-passed noise makes a rounder, softer pluck
        previous = 0.5f * previous + 0.5f * noise(rng);
        s = previous;
    }
    // Loss per round trip chosen so the tone falls to 1/e after `decay` seconds.
    float loss = std::exp(-1.0f / (decay * f));
    std::vector<float> out(count);
    float soft = 0;
    for (int i = 0; i < count; ++i) {
        int j = i % period;
        int k = (i + 1) % period;
        soft += 0.35f * (line[j] - soft);   // takes the edge off the noisy attack
        out[i] = soft;
        // Averaging neighbours wears high partials down faster than low ones, as on a real string.
        // `loss` adds the even decay: 784 Hz and 0.12 s give about 0.989 per round trip, or 1/e
        // after 94 trips.
        line[j] = loss * 0.5f * (line[j] + line[k]);
    }
    return out;
}

}  // namespace

const std::vector<SoundDesign>& soundDesigns() {
    static const std::vector<SoundDesign> designs = {
        {"bell_e6", Voice::Bell, 1318.5f, 0.42f, 0.14f},
        {"celesta_c6", Voice::Celesta, 1046.5f, 0.45f, 0.16f},
        {"pluck_g5", Voice::Pluck, 784.0f, 0.4f, 0.12f},
        {"chime_a5", Voice::FmChime, 880.0f, 0.45f, 0.13f},
        {"tink_d7", Voice::Tink, 2349.3f, 0.3f, 0.06f},
    };
    return designs;
}

std::vector<float> synthesise(const SoundDesign& design) {
    int count = static_cast<int>(design.seconds * kRate);
    std::vector<float> samples(count);
    // The string builds on its own earlier samples, so it is made whole; the other voices depend
    // on the time alone.
    if (design.voice == Voice::Pluck) {
        samples = pluck(count, design.frequency, design.decay);
    } else {
        for (int i = 0; i < count; ++i) {
            float t = static_cast<float>(i) / kRate;
            switch (design.voice) {
            case Voice::Bell: samples[i] = bell(t, design.frequency, design.decay); break;
            case Voice::Celesta: samples[i] = celesta(t, design.frequency, design.decay); break;
            case Voice::FmChime: samples[i] = fmChime(t, design.frequency, design.decay); break;
            default: samples[i] = tink(t, design.frequency, design.decay); break;
            }
        }
    }
    // A 2 ms onset against clicks, a 30 ms fade to true silence at the end.
    const int attack = kRate * 2 / 1000, release = kRate * 30 / 1000;
    for (int i = 0; i < count; ++i) {
        float gain = 1;
        if (i < attack) gain *= 0.5f - 0.5f * std::cos(3.14159265f * i / attack);
        // The fade covers the last 1323 samples and leaves about a millionth of the level at the
        // final one, which rounds to 0 in 16 bits.
        if (i >= count - release) gain *= 0.5f + 0.5f * std::cos(3.14159265f * (i - (count - release)) / release);
        samples[i] *= gain;
    }
    float peak = 0;
    for (float s : samples) peak = std::max(peak, std::fabs(s));
    // Done last, since partials may add up beyond 1 and the ramps can change the peak. Silence is
    // left alone to avoid dividing by zero.
    if (peak > 0) for (float& s : samples) s *= 0.7f / peak;   // about -3 dB
    return samples;
}

bool writeWav(const std::string& path, const std::vector<float>& samples) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // WAV numbers are little-endian; writing them byte by byte gives that order on any host.
    auto u32 = [f](uint32_t v) { unsigned char b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; std::fwrite(b, 1, 4, f); };
    auto u16 = [f](uint16_t v) { unsigned char b[2] = {uint8_t(v), uint8_t(v >> 8)}; std::fwrite(b, 1, 2, f); };
    uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    // 36 counts what follows the size field besides the samples: 4 for WAVE, 24 for the format
    // chunk and 8 for the data header.
    std::fwrite("RIFF", 1, 4, f); u32(36 + dataBytes); std::fwrite("WAVE", 1, 4, f);
    std::fwrite("fmt ", 1, 4, f); u32(16); u16(1); u16(1); u32(kRate); u32(kRate * 2); u16(2); u16(16);
    std::fwrite("data", 1, 4, f); u32(dataBytes);
    // Clamped first, because a value past 1 would wrap round in 16 bits and click loudly.
    for (float s : samples) u16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767))));
    return std::fclose(f) == 0;
}
