#pragma once
// A folder of raw depth frames from a real camera: frame_NNNNN.raw files, uint16 little-endian
// millimetres (0 = no reading), row-major, top row first, all of one size. The size is given,
// or found from the file size among the sizes depth cameras deliver.

#include <cstdint>
#include <string>
#include <vector>

struct RawRecording {
    std::string folder;
    int width = 0;
    int height = 0;
    std::vector<std::vector<uint16_t>> frames;

    int pixels() const { return width * height; }
};

// Loads every frame of `folder`. A width and height of 0 mean "find from the file size".
// Returns false with a message in `error` when the folder has no frames, a size cannot be found,
// or a frame differs in size.
bool loadRawRecording(const std::string& folder, int width, int height, RawRecording& recording, std::string& error);

// Per frame, the head positions (pixels) listed in the folder's heads.txt, if it has one:
// lines "FRAME SOURCE N x y peak [x y peak ...]", '#' starts a comment.
struct HeadPosition {
    int x;
    int y;
};
std::vector<std::vector<HeadPosition>> loadHeadPositions(const std::string& folder, int frames);
