/*
 * Turns one real depth frame with hand-numbered person masks into input for the simulated sensor.
 * loadStillFrame must succeed first; senseStillFrame then produces a depth image from the still,
 * and stillTruth cuts the person labels down to the pixels that image has readings for.
 */
#include "StillFrame.h"

#include "Sensor.h"
#include "VirtualRoom.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// An 8-bit binary PGM of the given size; true where the value is over half.
bool loadMask(const fs::path& file, int width, int height, std::vector<uint8_t>& mask, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, maxValue = 0;
    in >> magic >> w >> h >> maxValue;
    // Exactly one byte is skipped, since the next may already be a pixel that happens to look like
    // whitespace.
    in.get();  // the one whitespace after the header
    if (!in || magic != "P5" || w != width || h != height || maxValue != 255) {
        error = file.string() + ": not an 8-bit P5 picture of " + std::to_string(width) + "x" + std::to_string(height);
        return false;
    }
    mask.resize(static_cast<size_t>(width) * height);
    in.read(reinterpret_cast<char*>(mask.data()), static_cast<std::streamsize>(mask.size()));
    if (!in) {
        error = file.string() + ": read failed";
        return false;
    }
    // 127 becomes 0 and 128 becomes 1.
    for (uint8_t& v : mask) v = v > 127;
    return true;
}

}  // namespace

bool loadStillFrame(const std::string& folder, StillFrame& still, std::string& error) {
    if (!loadRawRecording(folder, 0, 0, still.recording, error)) return false;
    if (still.recording.width != scene::kWidth || still.recording.height != scene::kHeight) {
        error = folder + ": the sensor model reads 640x480 frames only";
        return false;
    }
    // Only the first frame in sorted order is used; a successful load guarantees there is one.
    still.recording.frames.resize(1);
    still.truth.assign(still.recording.pixels(), 0);
    still.people = 0;
    for (int person = 1;; ++person) {
        const fs::path file = fs::path(folder) / ("person_" + std::to_string(person) + ".pgm");
        // Numbering starts at 1 and ends at the first gap: with person_1 and person_3 only the
        // first is loaded. Where masks overlap, the higher number wins, and 0 remains for nobody.
        if (!fs::exists(file)) break;
        std::vector<uint8_t> mask;
        if (!loadMask(file, still.recording.width, still.recording.height, mask, error)) return false;
        for (size_t i = 0; i < mask.size(); ++i)
            if (mask[i]) still.truth[i] = static_cast<uint8_t>(person);
        still.people = person;
    }
    return true;
}

void senseStillFrame(const StillFrame& still, int frame, unsigned seed, uint16_t* depth) {
    const std::vector<uint16_t>& real = still.recording.frames.front();
    std::vector<float> scene(real.size());
    for (size_t i = 0; i < real.size(); ++i)
        scene[i] = real[i] ? static_cast<float>(real[i]) : 1e9f;  // no reading: nothing there
    // The recording holds depth but no colour or material, so each pixel gets the same plain
    // mid-grey surface.
    const std::vector<uint16_t> surface(real.size(),
                                        scene::surfaceReading({128, 128, 128}, scene::Material::Plain, 1.0f));
    scene::senseDepth(scene.data(), surface.data(), depth, frame, seed);
}

void stillTruth(const StillFrame& still, const uint16_t* depth, uint8_t* truth) {
    // A person's pixel without a reading in depth becomes 0, so a tracker is not expected to find
    // what the sensor did not deliver. Both buffers need one entry per pixel of the still.
    for (size_t i = 0; i < still.truth.size(); ++i) truth[i] = depth[i] ? still.truth[i] : 0;
}
