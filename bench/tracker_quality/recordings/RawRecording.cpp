/*
 * Reads a folder of raw depth frames into memory, and separately the head positions listed beside
 * them. The first file's size settles the dimensions when the caller gives none, and each frame
 * must then match them. The two loaders are tied by frame index: a number in heads.txt means a
 * position in the sorted file list.
 */
#include "RawRecording.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Depth sizes of the cameras one meets: structured light, time of flight, stereo.
struct Size {
    int width, height;
};
// No two entries have the same pixel count, so a file size matches one at most: 614400 bytes / 2
// is 640 x 480.
constexpr Size kKnownSizes[] = {{640, 480}, {512, 424}, {320, 240}, {640, 400}, {1280, 800}, {1280, 720},
                                {848, 480}, {640, 576}, {160, 120}};

std::vector<fs::path> frameFiles(const std::string& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives an empty list instead of an
    // exception, and the caller reports it as having no frames.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name.rfind("frame_", 0) == 0 && entry.path().extension() == ".raw")
            files.push_back(entry.path());
    }
    // Directory order is unspecified. Sorting is by text, so the numbers need zero padding:
    // frame_10 would come before frame_2.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

bool loadRawRecording(const std::string& folder, int width, int height, RawRecording& recording, std::string& error) {
    const std::vector<fs::path> files = frameFiles(folder);
    if (files.empty()) {
        error = "no frame_*.raw files in " + folder;
        return false;
    }
    const uintmax_t bytes = fs::file_size(files.front());
    if (width <= 0 || height <= 0) {
        for (const Size& s : kKnownSizes)
            if (static_cast<uintmax_t>(s.width) * s.height * 2 == bytes) width = s.width, height = s.height;
        if (width <= 0) {
            error = files.front().string() + ": " + std::to_string(bytes) + " bytes is no known depth size; give the size";
            return false;
        }
    }
    // The caller's recording is replaced from here on; a failure in the loop leaves it partly
    // filled, so use it only after true.
    recording = RawRecording{folder, width, height, {}};
    for (const fs::path& file : files) {
        if (fs::file_size(file) != static_cast<uintmax_t>(width) * height * 2) {
            error = file.string() + ": not a " + std::to_string(width) + "x" + std::to_string(height) + " frame";
            return false;
        }
        std::vector<uint16_t> frame(static_cast<size_t>(width) * height);
        std::ifstream in(file, std::ios::binary);
        // Bytes are copied without swapping, which relies on a little-endian host.
        in.read(reinterpret_cast<char*>(frame.data()), static_cast<std::streamsize>(frame.size() * 2));
        if (!in) {
            error = file.string() + ": read failed";
            return false;
        }
        recording.frames.push_back(std::move(frame));
    }
    return true;
}

std::vector<std::vector<HeadPosition>> loadHeadPositions(const std::string& folder, int frames) {
    // Without a heads.txt the loop never runs and each frame keeps an empty list.
    std::vector<std::vector<HeadPosition>> heads(frames);
    std::ifstream in(fs::path(folder) / "heads.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        int frame = -1, count = 0;
        std::string source;
        if (!(fields >> frame >> source >> count) || frame < 0 || frame >= frames) continue;
        for (int i = 0; i < count; ++i) {
            HeadPosition head{};
            int peak = 0;
            // The peak is read only to step past it. A triple cut short is dropped, and the failed
            // stream skips the rest of the line; a repeated frame number adds to the same list.
            if (fields >> head.x >> head.y >> peak) heads[frame].push_back(head);
        }
    }
    return heads;
}
