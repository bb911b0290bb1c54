// Writes frames of the virtual room as pictures, so people can see what the camera sees:
//   vroom_preview OUTDIR [FRAME...]
// For each frame: frame_N_depth.pgm (near is bright, no reading is black), frame_N_rgb.ppm and
// frame_N_truth.ppm (each person in their own colour over the dimmed depth). Also prints the
// median cost of rendering one frame.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "VirtualRoom.h"

namespace {

// `pixels` must hold width * height * `channels` bytes, because that many are written without a
// look at its size.
bool writePicture(const std::string& path, const char* magic, int channels, const std::vector<uint8_t>& pixels) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    std::fprintf(f, "%s\n%d %d\n255\n", magic, scene::kWidth, scene::kHeight);
    const size_t size = static_cast<size_t>(scene::kWidth) * scene::kHeight * channels;
    const bool ok = std::fwrite(pixels.data(), 1, size, f) == size;
    // fclose comes first so that the file is closed even after a short write; it also reports a
    // failure to flush the last bytes.
    return std::fclose(f) == 0 && ok;
}

// Linear from 400 mm at 255 to 8000 mm at 25, so 4200 mm gives 140 and the far end still stands
// out from the black of a missing reading. Values well outside that range would wrap round in the
// cast.
uint8_t grey(uint16_t mm) { return mm ? static_cast<uint8_t>(255 - (mm - 400) * 230 / 7600) : 0; }

// Times every seventh frame of the loop. The buffers are allocated beforehand and reused, so their
// cost stays out of the figures.
double medianRenderMs(const scene::VirtualRoom& room) {
    std::vector<uint16_t> depth(scene::kWidth * scene::kHeight);
    std::vector<uint8_t> rgb(depth.size() * 3), truth(depth.size());
    std::vector<double> ms;
    for (int frame = 0; frame < room.loopFrames(); frame += 7) {
        const auto start = std::chrono::steady_clock::now();
        room.render(frame, depth.data(), rgb.data(), truth.data());
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    // A few slow frames hardly move the median, unlike a mean. With an even count this takes the
    // upper of the middle two; the loop needs at least one frame.
    return ms[ms.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTDIR [FRAME...]\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    std::vector<int> frames;
    for (int i = 2; i < argc; ++i) frames.push_back(std::atoi(argv[i]));
    if (frames.empty()) frames = {150, 450, 600, 1140, 1230};

    const scene::VirtualRoom room;
    const size_t pixels = static_cast<size_t>(scene::kWidth) * scene::kHeight;
    std::vector<uint16_t> depth(pixels);
    std::vector<uint8_t> rgb(pixels * 3), truth(pixels), depthPicture(pixels), truthPicture(pixels * 3);
    static const uint8_t palette[][3] = {{255, 60, 60}, {60, 255, 60}, {80, 80, 255}, {255, 255, 0}, {255, 0, 255}, {0, 255, 255}};
    for (int frame : frames) {
        room.render(frame, depth.data(), rgb.data(), truth.data());
        for (size_t i = 0; i < pixels; ++i) {
            depthPicture[i] = grey(depth[i]);
            for (int c = 0; c < 3; ++c) {
                // Truth 0 means no person and ids start at 1, so person 1 takes the first colour
                // and a person 7 would share it. The rest is the depth picture at half brightness.
                truthPicture[3 * i + c] = truth[i] ? palette[(truth[i] - 1) % 6][c] : depthPicture[i] / 2;
            }
        }
        const std::string stem = dir + "/frame_" + std::to_string(frame);
        // The chain stops at the first picture that fails, and the tool then exits with 1 without
        // the remaining frames.
        if (!writePicture(stem + "_depth.pgm", "P5", 1, depthPicture) || !writePicture(stem + "_rgb.ppm", "P6", 3, rgb) ||
            !writePicture(stem + "_truth.ppm", "P6", 3, truthPicture)) {
            return 1;
        }
        std::printf("frame %d:", frame);
        for (const auto& view : room.people(frame)) {
            if (view.present) std::printf(" person %d%s", view.person, view.whollyVisible ? " (whole)" : "");
        }
        std::printf("\n");
    }
    std::printf("median render (depth + rgb + truth): %.2f ms\n", medianRenderMs(room));
    return 0;
}
