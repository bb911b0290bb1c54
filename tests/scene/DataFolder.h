#pragma once
// A throw-away working folder with a data/ folder inside, and writers for small picture and
// sound files, so each test builds exactly the media it needs.

#include "TempFolder.h"

#include <cstdint>
#include <string>
#include <vector>

class DataFolder {
public:
    DataFolder();   // creates the folder and makes it the working directory; going, it goes
                    // back and removes it

    // Paths are relative to the working folder, for example "data/bgs/a.ppm".
    static void makeFolder(const std::string& path);
    static void writeText(const std::string& path, const std::string& text);
    // 8-bit RGB picture, rows top first.
    static void writeRgb(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb);
    // 16-bit grey picture.
    static void writeGrey16(const std::string& path, int width, int height, const std::vector<uint16_t>& grey);
    // 16-bit mono WAV at 44100 Hz.
    static void writeWav(const std::string& path, const std::vector<int16_t>& samples);

private:
    TempFolder folder{"snowscene-media"};
};
