// How the virtual room's sensor model behaves on still surfaces, in the columns used to describe
// the real structured-light camera (scene::measureSurface): share of readings lost per frame,
// temporal spread per pixel (standard deviation of its non-zero readings over the frames, mm;
// median and 90th percentile over the surface's pixels), and the 99th percentile of the
// frame-to-frame jump |r(t) - r(t-1)| over pixels read in both frames, mm. Also the share of zero
// pixels per frame.
//   vroom_sensor_figures [FRAMES]   (default 100)
// Surfaces of the empty room are picked by their colour in the room's colour picture and by the
// depth their plane gives their row; flat walls at 3.8 and 4.7 m, which the room does not have,
// go through the sensor alone.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Figure.h"
#include "Sensor.h"
#include "SensorFigures.h"
#include "VirtualRoom.h"

namespace {

using scene::kHeight;
using scene::kWidth;
constexpr int kPixels = kWidth * kHeight;

// frames[t][i]: reading of pixel i at frame t, mm.
using Frames = std::vector<std::vector<uint16_t>>;

void printRow(const std::string& name, const Frames& frames, const std::vector<int>& pixels) {
    const scene::SurfaceFigures f = scene::measureSurface(frames, pixels);
    std::printf("| %-34s | %7zu | %6.1f %% | %5.0f / %5.0f mm | %5.0f mm |\n", name.c_str(), pixels.size(),
                100 * f.lostShare, f.spreadMedian, f.spreadP90, f.jumpP99);
}

float luma(const uint8_t* rgb) { return 0.3f * rgb[0] + 0.59f * rgb[1] + 0.11f * rgb[2]; }

// Floor pixels whose plane depth lies in [nearMm, farMm], of the floor boards' colour.
std::vector<int> floorPixels(const std::vector<uint8_t>& rgb, float nearMm, float farMm) {
    const double f = scene::VirtualRoom::focalLengthPixels();
    const uint8_t* board = &rgb[3 * (470 * kWidth + 320)];
    std::vector<int> out;
    for (int y = kHeight / 2 + 1; y < kHeight; ++y) {
        const double z = f * scene::kCameraHeightMm / (y - kHeight / 2);
        if (z < nearMm || z > farMm) continue;
        for (int x = 0; x < kWidth - scene::kDeadColumns; ++x) {
            if (std::equal(board, board + 3, &rgb[3 * (y * kWidth + x)])) out.push_back(y * kWidth + x);
        }
    }
    return out;
}

std::vector<int> pixelsWhere(const std::vector<uint8_t>& rgb, bool (*keep)(const uint8_t*, const uint8_t*)) {
    const uint8_t* wall = &rgb[3 * (100 * kWidth + 320)];
    std::vector<int> out;
    for (int i = 0; i < kPixels; ++i) {
        if (i % kWidth < kWidth - scene::kDeadColumns && keep(&rgb[3 * i], wall)) out.push_back(i);
    }
    return out;
}

// A flat wall square to the camera filling the picture, through the sensor alone; the middle
// of the picture (no dead columns) is measured.
void flatWall(float mm, int frameCount) {
    const std::vector<float> z(kPixels, mm);
    const std::vector<uint16_t> surface(kPixels, scene::surfaceReading({0xd8, 0xcd, 0xb8}, scene::Material::Plain, 1));
    Frames frames(frameCount, std::vector<uint16_t>(kPixels));
    for (int t = 0; t < frameCount; ++t) scene::senseDepth(z.data(), surface.data(), frames[t].data(), t, 1);
    std::vector<int> middle;
    for (int y = 40; y < kHeight - 40; ++y)
        for (int x = 40; x < kWidth - 40; ++x) middle.push_back(y * kWidth + x);
    char name[64];
    std::snprintf(name, sizeof name, "flat wall %.1f m (sensor alone)", mm / 1000);
    printRow(name, frames, middle);
}

}  // namespace

int main(int argc, char** argv) {
    const int frameCount = argc > 1 ? std::atoi(argv[1]) : 100;
    const scene::VirtualRoom room(1, scene::Script::EmptyRoom);
    Frames frames(frameCount, std::vector<uint16_t>(kPixels));
    std::vector<uint8_t> rgb(kPixels * 3);
    for (int t = 0; t < frameCount; ++t) room.render(t, frames[t].data(), t == 0 ? rgb.data() : nullptr, nullptr);

    std::printf("%d frames of the empty room, seed 1\n", frameCount);
    std::printf("| %-34s | %7s | %8s | %-15s | %8s |\n", "surface", "pixels", "lost", "spread med / p90",
                "jump p99");
    std::printf("|---|---|---|---|---|\n");
    flatWall(3800, frameCount);
    flatWall(4700, frameCount);
    printRow("back wall 5.0 m", frames,
             pixelsWhere(rgb, [](const uint8_t* c, const uint8_t* wall) { return std::equal(c, c + 3, wall); }));
    printRow("floor, grazing 3.5-3.7 m", frames, floorPixels(rgb, 3500, 3700));
    printRow("floor, near 2.4-2.5 m", frames, floorPixels(rgb, 2400, 2500));
    printRow("dark furniture (lit luma < 36)", frames,
             pixelsWhere(rgb, [](const uint8_t* c, const uint8_t*) { return luma(c) < 36; }));

    std::vector<double> zeros;
    for (const auto& f : frames) zeros.push_back(100.0 * std::count(f.begin(), f.end(), 0) / kPixels);
    int never = 0;
    for (int i = 0; i < kPixels; ++i)
        never += std::all_of(frames.begin(), frames.end(), [i](const std::vector<uint16_t>& f) { return f[i] == 0; });
    std::printf("pixels that read in no frame (doorway beyond the range, shadows, dark furniture, dead columns): %.1f %%\n",
                100.0 * never / kPixels);
    // The doorway opens on a corridor beyond the working range, which the real office had not.
    const uint8_t* corridor = &rgb[3 * (250 * kWidth + 511)];
    double outsideDoor = 0;
    int outsideCount = 0;
    for (int i = 0; i < kPixels; ++i) {
        if (std::equal(corridor, corridor + 3, &rgb[3 * i])) continue;
        ++outsideCount;
        for (const auto& f : frames) outsideDoor += f[i] == 0;
    }
    std::printf("zero pixels per frame outside the doorway: %.1f %%\n", 100 * outsideDoor / outsideCount / frameCount);
    double sum = 0;
    for (double z : zeros) sum += z;
    std::printf("zero pixels per frame: mean %.1f %%, min %.1f %%, max %.1f %%\n", sum / frameCount,
                *std::min_element(zeros.begin(), zeros.end()), *std::max_element(zeros.begin(), zeros.end()));
    return 0;
}
