/*
 * Writes test sounds as 16-bit WAV files through libsndfile, reads a recorded stereo mix back and
 * measures it. Tones and noise are built as float samples and pass through one shared writer,
 * while raw bytes go straight to disk to make broken files. On the way back, the mix is split into
 * two channels, which can be reduced to one signal for the measurements. Positions and lengths are
 * counted in frames, so the measurements need the mix's own rate to turn them into time.
 */
#include "sound_files.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

namespace {

// Samples of one frame lie side by side, so the frame count is the sample count divided by the
// channels. It throws when the file cannot be opened, so a test does not go on without its sound.
void writeFrames(const std::string& path, const std::vector<float>& interleaved, int channels) {
    std::filesystem::path target(path);
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path());
    SF_INFO info{};
    info.samplerate = kTestRate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) throw std::runtime_error("cannot write " + path);
    sf_writef_float(file, interleaved.data(), sf_count_t(interleaved.size() / channels));
    sf_close(file);
}

}  // namespace

void writeTone(const std::string& path, double seconds, double frequency, double amplitude,
               int channels) {
    // The fraction of a frame is dropped; 0.2 seconds gives 8820 frames.
    size_t frames = size_t(seconds * kTestRate);
    std::vector<float> samples;
    samples.reserve(frames * channels);
    for (size_t i = 0; i < frames; ++i) {
        float value = float(amplitude * std::sin(2.0 * M_PI * frequency * double(i) / kTestRate));
        for (int c = 0; c < channels; ++c) samples.push_back(value);
    }
    writeFrames(path, samples, channels);
}

void writeNoise(const std::string& path, double seconds, double amplitude) {
    // The fixed seed gives the same noise on every run, so measured levels can be compared between
    // files and runs.
    std::mt19937 generator(7);
    std::uniform_real_distribution<float> uniform(float(-amplitude), float(amplitude));
    std::vector<float> samples(size_t(seconds * kTestRate));
    for (float& sample : samples) sample = uniform(generator);
    writeFrames(path, samples, 1);
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::filesystem::path target(path);
    std::filesystem::create_directories(target.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<float> Mix::louder() const {
    std::vector<float> out(left.size());
    // Relies on both channels having the same length, which readMix ensures by appending them in
    // pairs.
    for (size_t i = 0; i < out.size(); ++i) out[i] = std::max(std::fabs(left[i]), std::fabs(right[i]));
    return out;
}

Mix readMix(const std::string& path) {
    Mix mix;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) return mix;
    // A file that is not stereo gives the same empty mix with rate 0 as an unreadable one.
    if (info.channels == 2) {
        std::vector<float> frames(size_t(info.frames) * 2);
        sf_count_t got = sf_readf_float(file, frames.data(), info.frames);
        // Counts the frames really read, not those the header announces, so a short read adds no
        // false silence.
        for (sf_count_t i = 0; i < got; ++i) {
            mix.left.push_back(frames[size_t(2 * i)]);
            mix.right.push_back(frames[size_t(2 * i + 1)]);
        }
        mix.rate = info.samplerate;
    }
    sf_close(file);
    return mix;
}

std::vector<Burst> findBursts(const std::vector<float>& signal, int rate, float threshold) {
    // At 44100 a window is 88 frames and the bridge 882. The rate must be at least 500 for the
    // window not to be empty. Frames left over after the last full window are not examined.
    const size_t window = size_t(rate) / 500;   // 2 ms
    const size_t bridge = size_t(rate) / 50;    // 20 ms
    std::vector<Burst> bursts;
    for (size_t start = 0; start + window <= signal.size(); start += window) {
        float peak = 0.0f;
        for (size_t i = start; i < start + window; ++i) peak = std::max(peak, std::fabs(signal[i]));
        if (peak <= threshold) continue;
        // The gap runs from the end of the last loud window. After a burst ending at 880, a loud
        // window at 1760 extends it (gap 880), while one at 1848 starts a new burst (gap 968).
        if (!bursts.empty() && start - bursts.back().end <= bridge) {
            bursts.back().end = start + window;
        } else {
            bursts.push_back({start, start + window});
        }
    }
    return bursts;
}

double rms(const std::vector<float>& signal, size_t begin, size_t end) {
    // An end past the signal is cut back, and a range left empty measures 0 instead of dividing by
    // zero.
    end = std::min(end, signal.size());
    if (begin >= end) return 0.0;
    double sum = 0.0;
    for (size_t i = begin; i < end; ++i) sum += double(signal[i]) * signal[i];
    return std::sqrt(sum / double(end - begin));
}

double crossingRate(const std::vector<float>& signal, size_t begin, size_t end, int rate) {
    // Hysteresis, so the output's dither around silence counts for nothing.
    const float level = 0.01f;
    end = std::min(end, signal.size());
    int crossings = 0;
    bool below = false;
    for (size_t i = begin; i < end; ++i) {
        if (signal[i] < -level) below = true;
        // A crossing counts once the signal has been below -0.01 and then passes 0.01. A tone that
        // starts at zero therefore loses its first rise: 440 Hz over 8820 frames has 88 periods
        // but 87 crossings, so the result is 435. Longer ranges come closer.
        if (below && signal[i] > level) {
            ++crossings;
            below = false;
        }
    }
    return end > begin ? crossings * double(rate) / double(end - begin) : 0.0;
}
