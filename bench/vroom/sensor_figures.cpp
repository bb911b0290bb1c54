// How the virtual room's sensor model behaves on still surfaces, in the columns used to describe
// the real structured-light camera: share of readings lost per frame, temporal spread per pixel
// (standard deviation of its non-zero readings over the frames, mm; median and 90th percentile
// over the surface's pixels), and the 99th percentile of the frame-to-frame jump |r(t) - r(t-1)|
// over pixels read in both frames, mm. Also the share of zero pixels per frame.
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
#include "VirtualRoom.h"

namespace {

using vroom::kHeight;
using vroom::kWidth;
constexpr int kPixels = kWidth * kHeight;

// frames[t][i]: reading of pixel i at frame t, mm.
using Frames = std::vector<std::vector<uint16_t>>;

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return NAN;
    const size_t k = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
    std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
    return v[k];
}

void printRow(const std::string& name, const Frames& frames, const std::vector<int>& pixels) {
    double lost = 0;
    std::vector<double> spread, jumps;
    for (int i : pixels) {
        double sum = 0, sumSq = 0;
        int n = 0;
        for (size_t t = 0; t < frames.size(); ++t) {
            const double r = frames[t][i];
            if (r == 0) {
                lost += 1;
                continue;
            }
            sum += r;
            sumSq += r * r;
            ++n;
            if (t > 0 && frames[t - 1][i] != 0) jumps.push_back(std::fabs(r - frames[t - 1][i]));
        }
        if (n >= 10) spread.push_back(std::sqrt(std::max(0.0, sumSq / n - (sum / n) * (sum / n))));
    }
    const double share = pixels.empty() ? NAN : 100 * lost / (static_cast<double>(pixels.size()) * frames.size());
    std::printf("| %-34s | %7zu | %6.1f %% | %5.0f / %5.0f mm | %5.0f mm |\n", name.c_str(), pixels.size(), share,
                percentile(spread, 0.5), percentile(spread, 0.9), percentile(jumps, 0.99));
}

float luma(const uint8_t* rgb) { return 0.3f * rgb[0] + 0.59f * rgb[1] + 0.11f * rgb[2]; }

// Floor pixels whose plane depth lies in [nearMm, farMm], of the floor boards' colour.
std::vector<int> floorPixels(const std::vector<uint8_t>& rgb, float nearMm, float farMm) {
    const double f = vroom::VirtualRoom::focalLengthPixels();
    const uint8_t* board = &rgb[3 * (470 * kWidth + 320)];
    std::vector<int> out;
    for (int y = kHeight / 2 + 1; y < kHeight; ++y) {
        const double z = f * vroom::kCameraHeightMm / (y - kHeight / 2);
        if (z < nearMm || z > farMm) continue;
        for (int x = 0; x < kWidth - vroom::kDeadColumns; ++x) {
            if (std::equal(board, board + 3, &rgb[3 * (y * kWidth + x)])) out.push_back(y * kWidth + x);
        }
    }
    return out;
}

std::vector<int> pixelsWhere(const std::vector<uint8_t>& rgb, bool (*keep)(const uint8_t*, const uint8_t*)) {
    const uint8_t* wall = &rgb[3 * (100 * kWidth + 320)];
    std::vector<int> out;
    for (int i = 0; i < kPixels; ++i) {
        if (i % kWidth < kWidth - vroom::kDeadColumns && keep(&rgb[3 * i], wall)) out.push_back(i);
    }
    return out;
}

// A flat wall square to the camera filling the picture, through the sensor alone; the middle
// of the picture (no dead columns) is measured.
void flatWall(float mm, int frameCount) {
    const std::vector<float> z(kPixels, mm);
    const std::vector<uint16_t> surface(kPixels, vroom::readingLoss({0xd8, 0xcd, 0xb8}, false, 1));
    Frames frames(frameCount, std::vector<uint16_t>(kPixels));
    for (int t = 0; t < frameCount; ++t) vroom::senseDepth(z.data(), surface.data(), frames[t].data(), t, 1);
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
    const vroom::VirtualRoom room(1, vroom::Script::EmptyRoom);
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
    printRow("floor, grazing 3.45-3.75 m", frames, floorPixels(rgb, 3450, 3750));
    printRow("floor, near 2.40-2.55 m", frames, floorPixels(rgb, 2400, 2550));
    printRow("dark furniture (lit luma < 36)", frames,
             pixelsWhere(rgb, [](const uint8_t* c, const uint8_t*) { return luma(c) < 36; }));

    std::vector<double> zeros;
    for (const auto& f : frames) zeros.push_back(100.0 * std::count(f.begin(), f.end(), 0) / kPixels);
    double sum = 0;
    for (double z : zeros) sum += z;
    std::printf("zero pixels per frame: mean %.1f %%, min %.1f %%, max %.1f %%\n", sum / frameCount,
                *std::min_element(zeros.begin(), zeros.end()), *std::max_element(zeros.begin(), zeros.end()));
    return 0;
}
