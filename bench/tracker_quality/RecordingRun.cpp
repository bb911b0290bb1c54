/*
 * Drives one recorded depth sequence through a tracker and gathers its score, its cost per frame
 * and how large its largest user grew. playRecording times each process() call, wraps the truth
 * mask as a single person with id 1 and hands it to the score with the tracker's labels and
 * events. The score sees frame numbers that start at 0 on the first played frame, while masks and
 * trace lines keep the recording's own numbers. The usual person area is measured over the whole
 * recording, so it does not depend on where the play starts.
 */
#include "RecordingRun.h"

#include "Figures.h"
#include "TrackerSettings.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

// Partly visible frames are left out because they would pull the median down. The caller raises
// the result to at least 1, since it divides by it.
int usualPersonArea(const RawRecording& recording, const OverheadTruth& truth) {
    std::vector<double> areas;
    for (size_t f = 0; f < recording.frames.size(); ++f)
        if (truth.wholeInView(static_cast<int>(f)))
            areas.push_back(static_cast<double>(std::count(truth.mask(f).begin(), truth.mask(f).end(), 1)));
    return static_cast<int>(bench::median(areas));
}

void traceFrame(int frame, const std::vector<uint8_t>& mask, const uint16_t* labels, int pixels,
                const std::vector<tracker::UserEvent>& events) {
    std::map<int, int> area, onPerson;
    int personArea = 0;
    for (int i = 0; i < pixels; ++i) {
        personArea += mask[i];
        if (!labels[i]) continue;
        ++area[labels[i]];
        onPerson[labels[i]] += mask[i];
    }
    int best = 0;
    // The first id is taken whatever its overlap, so when users exist but none touches the person,
    // an id is still printed with IoU 0.000. On a tie the lower id stays, as the map runs in
    // ascending order.
    for (const auto& [id, on] : onPerson)
        if (!best || on > onPerson[best]) best = id;
    const int inter = best ? onPerson[best] : 0;
    // Shared pixels are in both areas and are taken off once: person 1000, user 900, shared 800
    // gives a union of 1100 and an IoU of 0.727.
    const int uni = personArea + (best ? area[best] : 0) - inter;
    std::printf("%4d  person %5d id%d %.3f  |", frame, personArea, best, uni ? static_cast<double>(inter) / uni : 0.0);
    for (const auto& [id, a] : area) std::printf(" u%d:%d/off%d", id, a, a - onPerson[id]);
    for (const tracker::UserEvent& e : events)
        std::printf(" %s%d", e.kind == tracker::UserEvent::NewUser ? "+" : "-", e.id);
    std::printf("\n");
}

}  // namespace

RecordingResult playRecording(const RawRecording& recording, const OverheadTruth& truth, LabelSource& tracker,
                              bool trace, int firstFrame) {
    RecordingResult r;
    r.score = QualityScore(0, recording.pixels());
    const int usualArea = std::max(1, usualPersonArea(recording, truth));
    const int learning = tracker::TrackerSettings().warmUpFrames;
    // Frames 0 to `learning` of the play are left out, the same limit `present` uses below; with
    // 30 learning frames, 31 is the first one scored.
    r.score.scoreEveryFrameFrom(learning + 1);
    std::vector<int> userArea;
    for (size_t f = firstFrame; f < recording.frames.size(); ++f) {
        const int frame = static_cast<int>(f);
        const double start = bench::threadCpuMillis();
        tracker.process(recording.frames[f].data(), recording.width, recording.height);
        r.costMs.push_back(bench::threadCpuMillis() - start);

        const std::vector<uint8_t>& mask = truth.mask(frame);
        const bool present = frame - firstFrame > learning && std::find(mask.begin(), mask.end(), 1) != mask.end();
        // The first user is counted from the play's first frame, though the learning frames
        // are scored in no figure.
        const bool whole = truth.wholeInView(frame);
        const std::vector<scene::VirtualRoom::PersonView> people{{1, present, whole, false, whole}};
        r.score.addFrame(frame - firstFrame, mask.data(), people, tracker.labels(), tracker.events());

        userArea.assign(256, 0);
        // Labels above 255 share the last bin. Bin 0 holds the pixels without a user, which is why
        // the search for the largest starts one further on.
        for (int i = 0; i < recording.pixels(); ++i) ++userArea[std::min<int>(tracker.labels()[i], 255)];
        const int largest = *std::max_element(userArea.begin() + 1, userArea.end());
        const double share = static_cast<double>(largest) / usualArea;
        // The strict comparison keeps the earliest frame when the same share comes up again.
        if (share > r.largestUserShare) r.largestUserShare = share, r.largestUserFrame = frame;
        if (trace) traceFrame(frame, mask, tracker.labels(), recording.pixels(), tracker.events());
    }
    return r;
}
