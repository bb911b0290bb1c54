#pragma once
// Short, soft impact sounds: bells, a celesta tone, a plucked string and chimes.
// Mono, 44100 Hz; every sound ends in silence well under half a second.

#include <string>
#include <vector>

enum class Voice { Bell, Celesta, Pluck, FmChime, Tink };

struct SoundDesign {
    std::string name;
    Voice voice;
    float frequency;   // Hz of the fundamental
    float seconds;     // length, tail included
    float decay;       // seconds for the main partial to fall to 1/e
};

const std::vector<SoundDesign>& soundDesigns();
std::vector<float> synthesise(const SoundDesign& design);
bool writeWav(const std::string& path, const std::vector<float>& samples);   // 16-bit mono
