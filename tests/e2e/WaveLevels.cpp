/*
 * Reads a WAV file whole into memory, walks its chunks to find the format and the start of the
 * samples, then makes one pass over the frames for the window peaks and the RMS. A file that fails
 * a check returns early with the sample rate still 0, which is what valid() tests. The two query
 * methods work on the stored peaks alone.
 */
#include "WaveLevels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {
// Each byte goes through uint8_t first, since a signed char of 0x80 or more would spread its sign
// over the higher bytes. The caller ensures that four bytes exist at `at`.
uint32_t le32(const std::string& b, size_t at) {
    return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 | static_cast<uint8_t>(b[at + 2]) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}
uint16_t le16(const std::string& b, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}
}  // namespace

int WaveLevels::peak() const {
    return windowPeaks.empty() ? 0 : *std::max_element(windowPeaks.begin(), windowPeaks.end());
}

double WaveLevels::firstAbove(int threshold) const {
    for (size_t i = 0; i < windowPeaks.size(); ++i) {
        // Strictly above: with 0.1 s windows and peaks 0, 100, 500, a threshold of 100 gives 0.2.
        if (windowPeaks[i] > threshold) return static_cast<double>(i) * windowSeconds;
    }
    return -1;
}

WaveLevels readWaveLevels(const std::string& path, double windowSeconds) {
    WaveLevels levels;
    levels.windowSeconds = windowSeconds;
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    const std::string bytes = content.str();
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return levels;

    // Chunks follow each other; the data chunk's size may still be a placeholder, so its
    // samples run to the end of what is written.
    int rate = 0, channels = 0, bits = 0;
    size_t at = 12;
    size_t dataStart = 0;
    while (at + 8 <= bytes.size()) {
        const uint32_t size = le32(bytes, at + 4);
        // The size test keeps the field reads below inside the bytes when the header is only
        // partly written.
        if (bytes.compare(at, 4, "fmt ") == 0 && at + 8 + 16 <= bytes.size()) {
            channels = le16(bytes, at + 10);
            rate = static_cast<int>(le32(bytes, at + 12));
            bits = le16(bytes, at + 22);
        } else if (bytes.compare(at, 4, "data") == 0) {
            dataStart = at + 8;
            break;
        }
        // Chunks are padded to an even length: a size of 17 moves on by 8 + 17 + 1 = 26.
        at += 8 + size + (size & 1);
    }
    // A data chunk met before any format chunk leaves `bits` at 0 and is refused here.
    if (dataStart == 0 || bits != 16 || rate <= 0 || channels <= 0) return levels;

    levels.sampleRate = rate;
    levels.channels = channels;
    // Integer division drops a frame that is only partly written: 10 bytes of stereo make 2
    // frames.
    const size_t frames = (bytes.size() - dataStart) / (2 * static_cast<size_t>(channels));
    levels.seconds = static_cast<double>(frames) / rate;
    // At least one frame, or the modulo below would divide by zero. At 48000 Hz, 0.1 s is 4800
    // frames.
    const size_t framesPerWindow = std::max<size_t>(1, static_cast<size_t>(windowSeconds * rate));
    double sumSquares = 0;
    for (size_t frame = 0; frame < frames; ++frame) {
        if (frame % framesPerWindow == 0) levels.windowPeaks.push_back(0);
        for (int c = 0; c < channels; ++c) {
            // The cast restores the sign, so 0xFFFF reads as -1. Held as int, -32768 has an
            // absolute value that fits.
            const int sample = static_cast<int16_t>(le16(bytes, dataStart + (frame * channels + c) * 2));
            levels.windowPeaks.back() = std::max(levels.windowPeaks.back(), std::abs(sample));
            sumSquares += static_cast<double>(sample) * sample;
        }
    }
    if (frames > 0) levels.rms = std::sqrt(sumSquares / (static_cast<double>(frames) * channels));
    return levels;
}
