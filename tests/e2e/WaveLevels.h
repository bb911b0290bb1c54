// Loudness over time of a 16-bit PCM WAV file that may still be growing (OpenAL Soft's wave
// backend writes its mix in real time and fixes the header's sizes only when it closes).
#pragma once

#include <string>
#include <vector>

struct WaveLevels {
    int sampleRate = 0;
    int channels = 0;
    double seconds = 0;            // length of the samples read
    double windowSeconds = 0.1;
    std::vector<int> windowPeaks;  // largest |sample| in each window, 0..32768
    double rms = 0;                // over the whole file, 0..32768

    bool valid() const { return sampleRate > 0; }
    int peak() const;
    // Start of the first window whose peak exceeds `threshold`; -1 when none does.
    double firstAbove(int threshold) const;
};

// Reads what is on disk so far; invalid (sampleRate 0) when the header is not there yet or is
// not 16-bit PCM.
WaveLevels readWaveLevels(const std::string& path, double windowSeconds = 0.1);
