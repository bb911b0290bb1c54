/*
 * Enters a temporary folder, creates data/ in it and writes text, picture and sound files byte by
 * byte, without a media library. The writers are static and use the current working directory, so
 * a DataFolder has to be alive when they are called. Opening a file creates no folders, so
 * makeFolder must come first for any deeper path.
 */
#include "DataFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

DataFolder::DataFolder() {
    folder.enter();
    makeFolder("data");
}

void DataFolder::makeFolder(const std::string& path) { fs::create_directories(path); }

void DataFolder::writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The size of rgb is not compared with the header: the caller supplies width * height * 3 bytes.
void DataFolder::writeRgb(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    out.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
}

void DataFolder::writeGrey16(const std::string& path, int width, int height, const std::vector<uint16_t>& grey) {
    std::ofstream out(path, std::ios::binary);
    out << "P5\n" << width << " " << height << "\n65535\n";
    for (uint16_t v : grey) out.put(static_cast<char>(v >> 8)).put(static_cast<char>(v & 0xff));  // big-endian
}

void DataFolder::writeWav(const std::string& path, const std::vector<int16_t>& samples) {
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&out](uint32_t v) { for (int i = 0; i < 4; ++i) out.put(static_cast<char>(v >> (8 * i))); };
    auto u16 = [&out](uint16_t v) { out.put(static_cast<char>(v)).put(static_cast<char>(v >> 8)); };
    uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
    // 36 counts the header bytes after the size field: 4 for WAVE, 24 for the format chunk and 8
    // for the data chunk's head. 88200 is 44100 samples of 2 bytes.
    out << "RIFF"; u32(36 + bytes); out << "WAVEfmt "; u32(16); u16(1); u16(1); u32(44100); u32(88200); u16(2); u16(16);
    out << "data"; u32(bytes);
    for (int16_t s : samples) u16(static_cast<uint16_t>(s));
}
