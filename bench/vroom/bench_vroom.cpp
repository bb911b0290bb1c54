// Cost of one virtual-room frame, over frames spread through the scripted loop (from the empty
// room to four people). The camera renders depth and colour every 33 ms frame period; quality
// tools render depth and ground truth.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "VirtualRoom.h"

namespace {

constexpr int kPixels = scene::kWidth * scene::kHeight;

void renderFrames(benchmark::State& state, bool rgb, bool truth) {
    const scene::VirtualRoom room;
    std::vector<uint16_t> depth(kPixels);
    std::vector<uint8_t> colour(kPixels * 3), mask(kPixels);
    int frame = 0;
    for (auto _ : state) {
        room.render(frame, depth.data(), rgb ? colour.data() : nullptr, truth ? mask.data() : nullptr);
        benchmark::DoNotOptimize(depth.data());
        frame = (frame + 37) % room.loopFrames();
    }
}

void BM_DepthAndColour(benchmark::State& state) { renderFrames(state, true, false); }
void BM_DepthAndTruth(benchmark::State& state) { renderFrames(state, false, true); }

// The floor: writing a frame's depth and colour from a finished picture, nothing worked out.
void BM_CopyFrame(benchmark::State& state) {
    const std::vector<uint16_t> depthFrom(kPixels, 2500);
    const std::vector<uint8_t> colourFrom(kPixels * 3, 128);
    std::vector<uint16_t> depth(kPixels);
    std::vector<uint8_t> colour(kPixels * 3);
    for (auto _ : state) {
        std::copy(depthFrom.begin(), depthFrom.end(), depth.begin());
        std::copy(colourFrom.begin(), colourFrom.end(), colour.begin());
        benchmark::DoNotOptimize(depth.data());
        benchmark::DoNotOptimize(colour.data());
    }
}

void BM_People(benchmark::State& state) {
    const scene::VirtualRoom room;
    int frame = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(room.people(frame));
        frame = (frame + 37) % room.loopFrames();
    }
}

}  // namespace

BENCHMARK(BM_DepthAndColour)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_DepthAndTruth)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_CopyFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_People)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
