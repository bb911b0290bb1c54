/*
 * Renders a scene once and plays it through several trackers side by side, one for each start
 * frame. In playScene the vectors `plays` and `trackers` run in parallel: index k pairs a result
 * with the tracker that earned it. Each rendered frame goes to the trackers whose start has come;
 * the call is timed, then labels and events go to that play's score, numbered from its own start.
 * From the mirror change on, depth and truth are flipped together, so that each truth pixel still
 * belongs to its depth pixel. sceneStarts picks start frames that leave enough of the scene to
 * play.
 */
#include "SceneRun.h"

#include "FramePipe.h"
#include "LabelSource.h"
#include "TrackerSettings.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Reverses each row in place, so left and right change sides while the rows keep their order.
void flipRows(uint16_t* depth, uint8_t* truth) {
    for (int y = 0; y < scene::kHeight; ++y) {
        std::reverse(depth + y * scene::kWidth, depth + (y + 1) * scene::kWidth);
        std::reverse(truth + y * scene::kWidth, truth + (y + 1) * scene::kWidth);
    }
}

// One line per frame: per person (visible, still since start) their true pixels, best id and
// IoU; then every user's pixels and how many of them lie off people; then the events.
void traceFrame(int start, int frame, const uint8_t* truth, const std::vector<scene::VirtualRoom::PersonView>& people,
                const uint16_t* labels, const std::vector<tracker::UserEvent>& events) {
    // Static storage keeps these tables off the stack, but they still hold the previous call's
    // counts, hence the clearing. Two threads must not trace at once.
    static int overlap[16][256], area[256], truthArea[16];
    std::memset(overlap, 0, sizeof overlap), std::memset(area, 0, sizeof area),
        std::memset(truthArea, 0, sizeof truthArea);
    for (int i = 0; i < scene::kWidth * scene::kHeight; ++i) {
        // Values beyond the tables are folded into the last column or row instead of indexing past
        // them. Row 0 of `overlap` collects the user pixels that lie on nobody.
        const int l = std::min<int>(labels[i], 255), t = std::min<int>(truth[i], 15);
        ++area[l], ++truthArea[t], ++overlap[t][l];
    }
    if (start) std::printf("from %d: ", start);
    std::printf("%4d", frame);
    for (const auto& v : people) {
        if (!v.present) continue;
        int id = 0;
        // The search starts at 1 to skip the background, and `id` stays 0 when no user touches the
        // person. On a tie the lower id wins.
        for (int l = 1; l < 256; ++l)
            if (overlap[v.person][l] > (id ? overlap[v.person][id] : 0)) id = l;
        const int inter = id ? overlap[v.person][id] : 0;
        const int uni = truthArea[v.person] + (id ? area[id] : 0) - inter;
        std::printf("  p%d%s%s %5d id%d %.3f", v.person, v.whollyVisible ? "" : "(part)",
                    v.stillSinceStart ? "(still)" : "", truthArea[v.person], id,
                    uni ? static_cast<double>(inter) / uni : 0.0);
    }
    std::printf("  |");
    for (int l = 1; l < 256; ++l)
        if (area[l]) std::printf(" u%d:%d/off%d", l, area[l], overlap[0][l]);
    for (const tracker::UserEvent& e : events)
        std::printf(" %s%d", e.kind == tracker::UserEvent::NewUser ? "+" : "-", e.id);
    std::printf("\n");
}

}  // namespace

std::vector<int> sceneStarts(scene::Script script, double everySeconds, double leastSeconds) {
    const int frames = scene::VirtualRoom(3, script).loopFrames();
    std::vector<int> starts{0};
    if (everySeconds <= 0) return starts;
    // A very short interval would truncate to 0 frames and the loop below would never advance.
    const int every = std::max(1, static_cast<int>(everySeconds * scene::kFps));
    const int least = static_cast<int>(leastSeconds * scene::kFps);
    // With 1000 frames, a start every 300 and at least 150 left, the starts are 0, 300 and 600;
    // 900 would leave just 100.
    for (int start = every; start + least <= frames; start += every) starts.push_back(start);
    return starts;
}

std::vector<ScenePlay> playScene(scene::Script script, const std::vector<int>& starts, bool trace) {
    const scene::VirtualRoom room(3, script);
    const int frames = room.loopFrames();
    const int mirrorFrom = room.mirrorChangeFrame();
    // The frames a fresh tracker only learns from are scored in no every-frame figure.
    const int learning = tracker::TrackerSettings().warmUpFrames;
    std::vector<ScenePlay> plays;
    std::vector<std::unique_ptr<OurTracker>> trackers;
    for (const int start : starts) {
        // Starts outside the scene are dropped here, so the result can be shorter than `starts`.
        if (start < 0 || start >= frames) continue;
        ScenePlay play;
        play.start = start;
        play.frames = frames - start;
        play.score.scoreEveryFrameFrom(learning + 1);
        plays.push_back(std::move(play));
        trackers.push_back(
            std::make_unique<OurTracker>(scene::VirtualRoom::horizontalFov(), scene::VirtualRoom::verticalFov()));
    }
    if (plays.empty()) return plays;
    // Relies on ascending starts: frames before the first play's start are skipped for all of
    // them.
    const int first = plays.front().start;
    FramePipe pipe(room, frames, true);
    for (int frame = 0; FramePipe::Frame* f = const_cast<FramePipe::Frame*>(pipe.next()); ++frame) {
        if (frame < first) continue;
        // The flip comes before the loop over the plays because they share this frame; inside that
        // loop, a second tracker would get it flipped back.
        if (mirrorFrom >= 0 && frame >= mirrorFrom) flipRows(f->depth.data(), f->truth.data());
        for (size_t k = 0; k < plays.size(); ++k) {
            ScenePlay& play = plays[k];
            if (frame < play.start) continue;
            OurTracker& tracker = *trackers[k];
            // A tracker that saw the picture unmirrored is told, as the user node does.
            if (frame == mirrorFrom && play.start < mirrorFrom) tracker.mirror();
            const auto t0 = std::chrono::steady_clock::now();
            tracker.process(f->depth.data(), scene::kWidth, scene::kHeight);
            play.costMs.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            play.score.addFrame(frame - play.start, f->truth.data(), f->people, tracker.labels(), tracker.events());
            if (trace) traceFrame(play.start, frame, f->truth.data(), f->people, tracker.labels(), tracker.events());
        }
    }
    return plays;
}
