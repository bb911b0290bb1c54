/*
 * Turns one real frame into a sequence by sensing it again with different noise for each frame,
 * and scores a tracker on it. For each frame playStill makes the depth, derives the truth from
 * that same depth, runs the tracker and passes labels and events to the score. The people are the
 * same in every frame, so their list is built once before the loop.
 */
#include "StillRun.h"

#include "Figures.h"
#include "TrackerSettings.h"

#include <cstdio>
#include <map>

namespace {

void traceFrame(int frame, const std::vector<uint8_t>& truth, int people, const uint16_t* labels,
                const std::vector<tracker::UserEvent>& events) {
    std::map<int, int> area, truthArea;
    std::map<std::pair<int, int>, int> overlap;  // (person, user): pixels
    for (size_t i = 0; i < truth.size(); ++i) {
        ++truthArea[truth[i]];
        if (!labels[i]) continue;
        ++area[labels[i]];
        ++overlap[{truth[i], labels[i]}];
    }
    std::printf("%4d", frame);
    for (int p = 1; p <= people; ++p) {
        int best = 0;
        // A user must share at least one pixel with the person to be chosen; otherwise `best`
        // stays 0 and the IoU is 0.
        for (const auto& [id, a] : area)
            if (overlap[{p, id}] > (best ? overlap[{p, best}] : 0)) best = id;
        const int inter = best ? overlap[{p, best}] : 0;
        const int uni = truthArea[p] + (best ? area[best] : 0) - inter;
        std::printf("  p%d %5d id%d %.3f", p, truthArea[p], best, uni ? static_cast<double>(inter) / uni : 0.0);
    }
    std::printf("  |");
    // Person 0 is the truth value of pixels on nobody, so this overlap is the part of the user
    // that lies off people.
    for (const auto& [id, a] : area) std::printf(" u%d:%d/off%d", id, a, overlap[{0, id}]);
    for (const tracker::UserEvent& e : events)
        std::printf(" %s%d", e.kind == tracker::UserEvent::NewUser ? "+" : "-", e.id);
    std::printf("\n");
}

}  // namespace

StillResult playStill(const StillFrame& still, LabelSource& tracker, int frames, int noiseFrom, bool trace) {
    StillResult r;
    const int pixels = still.recording.pixels();
    r.score = QualityScore(0, pixels);
    r.score.scoreEveryFrameFrom(tracker::TrackerSettings().warmUpFrames + 1);
    std::vector<scene::VirtualRoom::PersonView> people;
    for (int p = 1; p <= still.people; ++p) people.push_back({p, true, true, true, true});
    std::vector<uint16_t> depth(pixels);
    std::vector<uint8_t> truth(pixels);
    for (int f = 0; f < frames; ++f) {
        // The noise number is offset but the score's frame is not: with `noiseFrom` 60, frame 0 of
        // the play gets the noise of frame 60. The truth must come after this call, as it reads
        // the depth written here.
        senseStillFrame(still, noiseFrom + f, 1, depth.data());
        stillTruth(still, depth.data(), truth.data());
        // Sensing and truth stay outside the timed span, so the cost is the tracker's own.
        const double start = bench::threadCpuMillis();
        tracker.process(depth.data(), still.recording.width, still.recording.height);
        r.costMs.push_back(bench::threadCpuMillis() - start);
        r.score.addFrame(f, truth.data(), people, tracker.labels(), tracker.events());
        if (trace) traceFrame(f, truth, still.people, tracker.labels(), tracker.events());
    }
    return r;
}
