#pragma once
// Test sounds written to disk and the OpenAL mix read back, with the few measurements the
// sound tests make on it.

#include <cstddef>
#include <string>
#include <vector>

constexpr int kTestRate = 44100;

// A sine tone of `seconds`, `amplitude` 0..1, written as 16-bit PCM WAV with `channels`
// identical channels. Creates missing parent folders.
void writeTone(const std::string& path, double seconds, double frequency, double amplitude,
               int channels = 1);

// Pseudo-random noise, so that two overlapping copies add in power, not in phase.
void writeNoise(const std::string& path, double seconds, double amplitude);

void writeBytes(const std::string& path, const std::string& bytes);

// The two channels of the OpenAL wave backend's output file.
struct Mix {
    int rate = 0;
    std::vector<float> left, right;
    std::vector<float> louder() const;  // per frame, the larger magnitude of the two
};

// Empty Mix (rate 0) when the file cannot be read.
Mix readMix(const std::string& path);

// A stretch of the mix where sound is present, in frames [begin, end).
struct Burst {
    size_t begin = 0;
    size_t end = 0;
    double seconds(int rate) const { return double(end - begin) / rate; }
};

// Stretches whose 2 ms peaks exceed `threshold`; gaps shorter than 20 ms do not split them.
std::vector<Burst> findBursts(const std::vector<float>& signal, int rate, float threshold);

double rms(const std::vector<float>& signal, size_t begin, size_t end);

// Upward crossings per second over [begin, end): the frequency of a clean tone.
double crossingRate(const std::vector<float>& signal, size_t begin, size_t end, int rate);
