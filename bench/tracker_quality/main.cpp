// bench_tracker_quality [--cost FRAMES [--cost-runs N]] [--trace] [--loops N] [--empty-frames N] [--scenes all|none|NAME,NAME...]
//                       [--start-every SECONDS | --starts SECONDS,SECONDS...] [--recordings all|none|FOLDER,FOLDER...]
//                       [--direct] [--no-loop]
// Plays real depth recordings through OpenNI and our user node, runs our user tracker alone
// over each of the virtual room's scenes (standing still, sitting, ...) from the first frame
// and from later ones, then runs it and the
// MOG2 baseline over the scripted loop (the first loop teaches, the last is scored) and over an
// empty room, and prints the quality figures.

#include "Figures.h"
#include "FramePipe.h"
#include "Mog2Baseline.h"
#include "QualityScore.h"
#include "RecordingRun.h"
#include "SceneRun.h"
#include "StillRun.h"
#include "UserNodeSource.h"
#include "VirtualRoom.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>

namespace {

// One tracker in the comparison on the scripted loop. `costMs` is filled during that loop and the
// two phantom counters in the empty room afterwards, where `source` has been replaced by a fresh
// tracker; the printed figures therefore join two runs.
struct Contender {
    const char* name = "";
    std::unique_ptr<LabelSource> source;
    std::vector<double> costMs;
    int phantomUsers = 0;
    int phantomFrames = 0;
};

// Measures wall clock time, unlike measureCost, which takes thread CPU time. The clock stops
// before the frame is scored, so scoring is not part of the cost.
void timedProcess(Contender& c, const uint16_t* depth) {
    const auto start = std::chrono::steady_clock::now();
    c.source->process(depth, scene::kWidth, scene::kHeight);
    c.costMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
}

using bench::median;

// `score` covers the scripted loop; `emptyFrames` is just the length of the empty-room run,
// printed beside the phantom counts to put them in proportion.
void printFigures(const Contender& c, const QualityScore& score, int emptyFrames) {
    std::printf("%s\n", c.name);
    std::printf("  mean mask IoU, wholly visible frames: %.4f  (per person:", score.meanIoU());
    for (const auto& [person, iou] : score.meanIoUPerPerson()) std::printf(" %d=%.4f", person, iou);
    std::printf(")\n");
    std::printf("  id switches:                          %d\n", score.idSwitches());
    std::printf("  new user after full appearance:       worst %d frames, mean %.2f frames, %d stays, %d never found\n",
                score.worstNewUserFrames(), score.meanNewUserFrames(), score.stays(), score.missedNewUsers());
    std::printf("  lost user after leaving:              worst %.2f s, %d never reported\n", score.worstLostSeconds(),
                score.missedLostUsers());
    std::printf("  phantom users in an empty room:       %d new users, %d frames with any label, over %d frames\n",
                c.phantomUsers, c.phantomFrames, emptyFrames);
    std::printf("  median cost per frame:                %.3f ms\n", median(c.costMs));
}

// Set while main reads the options and passed on to the recording, still and scene plays. The
// scripted loop and the cost runs do not look at it.
bool gTrace = false;

// The every-frame figures of one play, then the figures scored as before (from a person's
// first whole frame, or for someone there from the scene's first frame from their first 5 cm).
void printPlay(const char* name, int start, int frames, const QualityScore& s, const std::vector<double>& costMs) {
    const std::vector<int> runs = s.phantomRuns();
    // The worst wait is -1 only when nobody was ever in view; a person never found counts with
    // their frames in view. This therefore separates an empty scene from a tracker that found
    // nobody.
    const bool anyone = s.worstFirstUserFrames() >= 0;
    // Someone can be in view without having earned the older figures, for example when they never
    // move, so those have a test of their own.
    const bool scored = !s.meanIoUPerPerson().empty();
    char first[16] = "-";
    // A wait of 12 frames prints as "12", or as "12!" when someone was never found. The longest
    // int with the mark and the terminator takes 13 of the 16 bytes.
    if (anyone) std::snprintf(first, sizeof first, "%d%s", s.worstFirstUserFrames(), s.peopleNeverFound() ? "!" : "");
    // In the IoU columns -1 means that there was nothing to measure, which keeps such a row apart
    // from a real IoU of 0. The column of missed users adds entries never found and exits never
    // reported.
    std::printf("%-19s %5.0f %6d  %6s %6.3f %6.3f %6.3f  %3d  %6d %3d %6.1f  |  %6.3f %4d %5.2f %3d  %5.2f\n", name,
                start / static_cast<double>(scene::kFps), frames, first, anyone ? s.iouAfterFirstUser() : -1.0,
                anyone ? s.everyFrameIoU() : -1.0, anyone ? s.lowestEveryFrameIoU() : -1.0, s.idSwitches(),
                s.phantomUserFrames(), static_cast<int>(runs.size()),
                s.longestPhantomRun() / static_cast<double>(scene::kFps), scored ? s.meanIoU() : -1.0,
                s.worstNewUserFrames(), s.worstLostSeconds(), s.missedNewUsers() + s.missedLostUsers(), median(costMs));
    if (anyone) {
        std::printf("%-19s per person, every frame:", "");
        for (const auto& [person, iou] : s.everyFrameIoUPerPerson()) std::printf(" %d=%.3f", person, iou);
        std::printf("\n");
    }
    if (!runs.empty()) {
        std::printf("%-19s phantom runs (s):", "");
        for (int run : runs) std::printf(" %.1f", run / static_cast<double>(scene::kFps));
        std::printf("\n");
    }
}

// The tracker's own cost on fixed frames: the first `frames` frames of the scripted loop are
// rendered once, then a fresh tracker runs over them `runs` times; per run the median thread CPU
// time of a frame (warm-up frames left out), with the load average before and after.
int measureCost(int frames, int runs) {
    constexpr size_t kNeeded = 100;  // frames timed per run (after the warm-up); fewer give no figure
    bench::SampleCheck check;
    const scene::VirtualRoom room(1, scene::Script::People);
    // All frames are held in memory at once, so the memory needed grows with `frames`.
    std::vector<std::vector<uint16_t>> depth(frames, std::vector<uint16_t>(scene::kWidth * scene::kHeight));
    // Rendering ahead keeps its cost and its effect on the caches out of the timed loop, and gives
    // every run identical input.
    for (int f = 0; f < frames; ++f) room.render(f, depth[f].data(), nullptr, nullptr);
    for (int run = 0; run < runs; ++run) {
        // The zeros are what gets printed if the load cannot be read. Of the three averages, the
        // first, over one minute, is shown.
        double before[3] = {0, 0, 0}, after[3] = {0, 0, 0};
        getloadavg(before, 3);
        // Created anew inside the loop so that no run profits from the background the previous one
        // learned.
        tracker::UserTracker tracker;
        tracker.setFieldOfView(scene::VirtualRoom::horizontalFov(), scene::VirtualRoom::verticalFov());
        std::vector<double> costMs;
        for (int f = 0; f < frames; ++f) {
            const double start = bench::threadCpuMillis();
            tracker.process(depth[f].data(), scene::kWidth, scene::kHeight);
            // Warm-up frames are processed but not recorded. Frames 0 to `warmUpFrames` drop out,
            // so with a warm-up of 30 it takes 131 frames to time the 100 that a figure needs.
            if (f > tracker.settings().warmUpFrames) costMs.push_back(bench::threadCpuMillis() - start);
        }
        getloadavg(after, 3);
        // A run with too few timed frames prints no median, and the loop goes on to the next one.
        // The check's status at the end becomes the program's exit code.
        if (!check.enough("cost run " + std::to_string(run + 1), costMs.size(), kNeeded)) continue;
        std::printf("cost run %d: median %.3f ms thread CPU per frame over %zu frames, load average %.2f -> %.2f\n",
                    run + 1, median(costMs), costMs.size(), before[0], after[0]);
        std::fflush(stdout);
    }
    return check.status();
}

// The recordings to play: every folder under the shared real-data folder for "all" (found at
// run time: SNOWSCENE_REALDATA, else the folder beside the checkout), none, or the listed ones.
std::vector<std::string> recordingFolders(const std::string& list) {
    std::vector<std::string> folders;
    if (list == "none") return folders;
    if (list != "all") {
        // Empty items are dropped, so "a,,b" gives the two folders a and b. The items are used as
        // paths just as they stand, not looked up under the shared folder.
        std::istringstream items(list);
        for (std::string item; std::getline(items, item, ',');)
            if (!item.empty()) folders.push_back(item);
        return folders;
    }
    const char* env = std::getenv("SNOWSCENE_REALDATA");
    // A variable that is set but empty counts as not set.
    const std::filesystem::path root = env && *env ? env : REALDATA_DIR;
    // With the error code, a root that cannot be opened yields an empty list instead of an
    // exception, and "all" then plays no recording.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(root, ec))
        if (entry.is_directory()) folders.push_back(entry.path().string());
    // The order of a directory listing is unspecified; sorting gives the same order of output on
    // each run.
    std::sort(folders.begin(), folders.end());
    return folders;
}

// The shared still frames come from a Kinect v1: focal length 525 pixels at 640 columns.
constexpr double kStillFocalLengthPixels = 525.0;

// A fresh tracker under test: our user node over OpenNI's mock depth node, or with `direct`
// our tracker alone.
std::unique_ptr<LabelSource> openTracker(const RawRecording& recording, double hfov, double vfov, bool direct,
                                         std::string& error) {
    // `error` is left untouched on this path, which does not return null; the other one fills it
    // when it does.
    if (direct) return std::make_unique<OurTracker>(hfov, vfov);
    return UserNodeSource::open(recording.width, recording.height, hfov, vfov, error);
}

void printRecordingResult(const RecordingResult& r) {
    const QualityScore& s = r.score;
    const std::vector<int> runs = s.phantomRuns();
    // max_element on an empty range returns its end, which must not be read, hence the test for no
    // runs.
    const int longest = runs.empty() ? 0 : *std::max_element(runs.begin(), runs.end());
    std::printf("  first user %d frames%s, IoU after it %.3f, IoU over every frame in view %.3f\n",
                s.worstFirstUserFrames(), s.peopleNeverFound() ? " (never found)" : "", s.iouAfterFirstUser(),
                s.everyFrameIoU());
    std::printf("  IoU from the first whole frame %.3f, id switches %d, entry %d frames, missed %d\n", s.meanIoU(),
                s.idSwitches(), s.worstNewUserFrames(), s.missedNewUsers());
    std::printf("  phantoms: %d user-frames, %zu runs, longest %d frames; largest user %.2f x the person (frame %d)\n",
                s.phantomUserFrames(), runs.size(), longest, r.largestUserShare, r.largestUserFrame);
    std::printf("  cost per frame, thread CPU: median %.3f ms, 90th percentile %.3f ms, load %s\n", median(r.costMs),
                bench::percentile(r.costMs, 0.9), bench::loadAverage().c_str());
    std::fflush(stdout);
}

// A single real frame, played as a still recording with the sensor model's noise on top, from
// the first noise frame and from later ones (the same room with other noise), each with a fresh
// tracker; scored against the frame's person masks (none: every user is a phantom).
bool runStill(const std::string& folder, bool direct) {
    // Starts are spaced by the length of a play, so the noise frames 0-59, 60-119 and 120-179 do
    // not overlap and each play gets noise of its own.
    constexpr int kFrames = 60, kStarts[] = {0, 60, 120};
    StillFrame still;
    std::string error;
    if (!loadStillFrame(folder, still, error)) {
        std::fprintf(stderr, "still frame: %s\n", error.c_str());
        return false;
    }
    const double f = kStillFocalLengthPixels;
    // The pinhole relation, in radians: 640 columns at 525 pixels give 2 * atan(320 / 525), about
    // 1.09 or 62.7 degrees, and 480 rows give about 49.1 degrees.
    const double hfov = 2 * std::atan(still.recording.width / (2 * f)),
                 vfov = 2 * std::atan(still.recording.height / (2 * f));
    std::printf(
        "%s: one real frame %dx%d, %d people in its masks, played %d frames with the sensor model's noise, %s\n",
        std::filesystem::path(folder).filename().c_str(), still.recording.width, still.recording.height, still.people,
        kFrames, direct ? "our tracker alone" : "through OpenNI and our user node");
    for (const int start : kStarts) {
        std::unique_ptr<LabelSource> tracker = openTracker(still.recording, hfov, vfov, direct, error);
        // Giving up here skips the remaining starts too. The false travels through runRecording to
        // main, where it turns the exit code into 1.
        if (!tracker) {
            std::fprintf(stderr, "still frame %s: %s\n", folder.c_str(), error.c_str());
            return false;
        }
        const StillResult r = playStill(still, *tracker, kFrames, start, gTrace);
        const QualityScore& s = r.score;
        const std::vector<int> runs = s.phantomRuns();
        const uint16_t* labels = tracker->labels();
        // Collects the distinct labels of the last frame. Label 0 is no user and is taken off if
        // present: the labels 0, 3 and 7 make two users.
        const std::set<uint16_t> ids(labels, labels + still.recording.pixels());
        const int users = static_cast<int>(ids.size()) - static_cast<int>(ids.count(0));
        std::printf(" noise from frame %d:", start);
        // Without people in the masks the IoU figures have no meaning, and the line goes straight
        // to the phantoms.
        if (still.people) {
            std::printf(" first user %d frames%s, IoU after it %.3f, over every frame %.3f, per person",
                        s.worstFirstUserFrames(), s.peopleNeverFound() ? " (someone never found)" : "",
                        s.iouAfterFirstUser(), s.everyFrameIoU());
            for (const auto& [person, iou] : s.everyFrameIoUPerPerson()) std::printf(" %.3f", iou);
            std::printf(";");
        }
        std::printf(
            " phantoms %d user-frames, %zu runs, longest %d frames; id switches %d; users in the last frame %d\n",
            s.phantomUserFrames(), runs.size(), s.longestPhantomRun(), s.idSwitches(), users);
        std::printf("  cost per frame, thread CPU: median %.3f ms, load %s\n", median(r.costMs),
                    bench::loadAverage().c_str());
        std::fflush(stdout);
    }
    return true;
}

// A recording from a camera on the ceiling, played through OpenNI and our user node (or our
// tracker alone with `direct`), scored against the person standing above the floor. Played
// whole, then from later frames where the whole person is in view: someone there from the
// tracker's first frame, on real depth.
bool runRecording(const std::string& folder, bool direct) {
    RawRecording recording;
    std::string error;
    if (!loadRawRecording(folder, 0, 0, recording, error)) {
        std::fprintf(stderr, "recording: %s\n", error.c_str());
        return false;
    }
    // A single frame has no course over time to play, so the folder is loaded again as a still
    // frame with person masks.
    if (recording.frames.size() == 1) return runStill(folder, direct);
    const OverheadTruthSettings truthSettings;
    const int frames = static_cast<int>(recording.frames.size());
    const OverheadTruth truth(recording, loadHeadPositions(folder, frames), truthSettings);
    // The tracker's field of view comes from the same focal length as the truth settings, so both
    // work with the same camera geometry.
    const double f = truthSettings.focalLengthPixels;
    const double hfov = 2 * std::atan(recording.width / (2 * f)), vfov = 2 * std::atan(recording.height / (2 * f));
    std::printf("%s: %d frames %dx%d, %s; floor %.0f mm below the camera (fit residual %.1f mm)\n",
                std::filesystem::path(folder).filename().c_str(), frames, recording.width, recording.height,
                direct ? "our tracker alone" : "through OpenNI and our user node", truth.cameraHeightMm(),
                truth.floorResidualMm());
    // With 200 frames and the person first whole in frame 25, the candidates are 25, 65 and 105;
    // 145 would leave fewer than 60 frames. Each candidate is kept only if the whole person is in
    // view in that very frame.
    constexpr int kStartEvery = 40, kShortestRun = 60;
    std::vector<int> starts{0};
    // Ends up equal to `frames` when the person is never wholly in view, and then no later start
    // is added.
    int firstWhole = 0;
    while (firstWhole < frames && !truth.wholeInView(firstWhole)) ++firstWhole;
    // The test for start > 0 avoids playing frame 0 twice, as it is already in the list.
    for (int start = firstWhole; start + kShortestRun <= frames; start += kStartEvery)
        if (start > 0 && truth.wholeInView(start)) starts.push_back(start);
    for (const int start : starts) {
        // Each start gets a new tracker, since one that had seen earlier frames would already know
        // the room and the person.
        std::unique_ptr<LabelSource> tracker = openTracker(recording, hfov, vfov, direct, error);
        if (!tracker) {
            std::fprintf(stderr, "recording %s: %s\n", folder.c_str(), error.c_str());
            return false;
        }
        if (start > 0) std::printf(" from frame %d, the person there from the first frame:\n", start);
        printRecordingResult(playRecording(recording, truth, *tracker, gTrace, start));
    }
    return true;
}

}  // namespace

// The stages run in a fixed order: recordings, scenes, scripted loop, empty room; a cost
// measurement replaces them all. The exit code is 2 for a bad option and 1 if a recording could
// not be played, though the later stages still run in that case.
int main(int argc, char** argv) {
    int loops = 2;
    int emptyFrames = 18000;
    bool runLoop = true;
    std::string sceneList = "all";
    std::string recordingList = "all";
    // Affects the recordings and stills alone; the scenes and the scripted loop use the tracker
    // without OpenNI either way.
    bool direct = false;
    int costFrames = 0, costRuns = 4;
    double startEverySeconds = 15;
    std::string startList;
    constexpr double kLeastSeconds = 5;  // a later start needs this much of the scene left
    for (int i = 1; i < argc; ++i) {
        // An option that needs a value but comes last matches no branch below and ends in the
        // error message. The branches that take a value step `i` over it.
        const bool hasValue = i + 1 < argc;
        // Numbers are raised to a least value rather than refused. Text that is not a number reads
        // as 0, so "--loops x" plays one loop.
        if (!std::strcmp(argv[i], "--no-loop"))
            runLoop = false;
        else if (!std::strcmp(argv[i], "--trace"))
            gTrace = true;
        else if (!std::strcmp(argv[i], "--cost") && hasValue)
            costFrames = std::max(20, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--cost-runs") && hasValue)
            costRuns = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--loops") && hasValue)
            loops = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--empty-frames") && hasValue)
            emptyFrames = std::max(0, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--scenes") && hasValue)
            sceneList = argv[++i];
        else if (!std::strcmp(argv[i], "--recordings") && hasValue)
            recordingList = argv[++i];
        else if (!std::strcmp(argv[i], "--start-every") && hasValue)
            startEverySeconds = std::max(0.0, std::atof(argv[++i]));
        else if (!std::strcmp(argv[i], "--starts") && hasValue)
            startList = argv[++i];
        else if (!std::strcmp(argv[i], "--direct"))
            direct = true;
        else {
            std::fprintf(stderr, "unknown or incomplete option: %s\n", argv[i]);
            return 2;
        }
    }
    // Zero stands for an option not given; a given one is at least 20.
    if (costFrames > 0) {
        return measureCost(costFrames, costRuns);
    }
    bool recordingsPlayed = true;
    // The compound assignment always calls runRecording, so the remaining folders are played even
    // after one has failed.
    for (const std::string& folder : recordingFolders(recordingList)) recordingsPlayed &= runRecording(folder, direct);

    std::vector<scene::Script> scenes;
    // This order is also the order of the output, whatever order the names have in --scenes.
    const scene::Script all[] = {
        scene::Script::EmptyRoom,        scene::Script::StandingStill, scene::Script::SittingDown,
        scene::Script::SideBySide,       scene::Script::ObjectAppears, scene::Script::DoorOpens,
        scene::Script::PresentFromStart, scene::Script::MirrorChange,  scene::Script::StillFromStart,
        scene::Script::TurningClose,     scene::Script::TallThings,    scene::Script::Office,
        scene::Script::FarEntry,         scene::Script::Group,         scene::Script::Children,
        scene::Script::SeatedFromStart,  scene::Script::WalksAway};
    for (scene::Script script : all) {
        const std::string name = scene::scriptName(script);
        // The commas added on both sides make whole names match: the list "ab,c" becomes ",ab,c,",
        // which contains ",ab," but not ",b,".
        if (sceneList == "all" || ("," + sceneList + ",").find("," + name + ",") != std::string::npos)
            scenes.push_back(script);
    }
    if (!scenes.empty()) {
        std::printf(
            "scenes, our tracker, a fresh one from each start; every frame in view scored (! = someone never found),\n"
            "then as before: IoU from moving, entry, exit, missed\n");
        std::printf("%-19s %5s %6s  %6s %6s %6s %6s  %3s  %6s %3s %6s  |  %6s %4s %5s %3s  %5s\n", "scene", "from s",
                    "frames", "first", "after", "every", "lowest", "ids", "phantm", "n", "long s", "IoU", "entr",
                    "exit", "mis", "ms");
        for (scene::Script script : scenes) {
            std::vector<int> starts;
            if (startList.empty()) {
                starts = sceneStarts(script, startEverySeconds, kLeastSeconds);
            } else {
                // Start times given by hand are cut down to whole frames. They need not leave
                // `kLeastSeconds` of the scene; those past its end are dropped in playScene.
                std::istringstream items(startList);
                for (std::string item; std::getline(items, item, ',');)
                    if (!item.empty()) starts.push_back(static_cast<int>(std::atof(item.c_str()) * scene::kFps));
                // playScene takes the first start as the earliest, so a list typed in any order is
                // sorted first.
                std::sort(starts.begin(), starts.end());
            }
            for (const ScenePlay& play : playScene(script, starts, gTrace))
                printPlay(scene::scriptName(script), play.start, play.frames, play.score, play.costMs);
            std::fflush(stdout);
        }
    }
    // Without the loop the empty-room run is skipped as well, since it belongs to the same
    // comparison.
    if (!runLoop) return recordingsPlayed ? 0 : 1;

    std::vector<Contender> contenders;
    // The index ties things together from here on: contender c is scored by scores[c], and the two
    // are printed side by side at the end.
    contenders.resize(2);
    contenders[0].name = "our tracker";
    contenders[0].source =
        std::make_unique<OurTracker>(scene::VirtualRoom::horizontalFov(), scene::VirtualRoom::verticalFov());
    contenders[1].name = "baseline: MOG2 + connected components";
    contenders[1].source = std::make_unique<Mog2Baseline>();

    const scene::VirtualRoom room(1, scene::Script::People);
    const int loop = room.loopFrames();
    // With 3 loops of 1000 frames scoring starts at frame 2000. With a single loop it starts at 0,
    // so that loop both teaches and is scored.
    const int scoringFrom = (loops - 1) * loop;
    std::vector<QualityScore> scores(contenders.size(), QualityScore(scoringFrom));
    std::printf("scripted loop: %d frames, %d loops, the last one scored\n", loop, loops);
    {
        FramePipe pipe(room, loops * loop, true);
        // `frame` keeps counting across the loops instead of restarting, which is what the
        // comparison with `scoringFrom` needs.
        for (int frame = 0; const FramePipe::Frame* f = pipe.next(); ++frame) {
            // Both trackers get the same rendered frame one after the other, and each is scored
            // before the next one runs.
            for (size_t c = 0; c < contenders.size(); ++c) {
                timedProcess(contenders[c], f->depth.data());
                scores[c].addFrame(frame, f->truth.data(), f->people, contenders[c].source->labels(),
                                   contenders[c].source->events());
            }
        }
    }

    // Fresh trackers in a room nobody enters.
    contenders[0].source =
        std::make_unique<OurTracker>(scene::VirtualRoom::horizontalFov(), scene::VirtualRoom::verticalFov());
    // Replacing the sources drops everything learned in the loop; a background of the other room
    // would show up as phantoms here.
    contenders[1].source = std::make_unique<Mog2Baseline>();
    const scene::VirtualRoom empty(2, scene::Script::EmptyRoom);
    const int pixels = scene::kWidth * scene::kHeight;
    FramePipe pipe(empty, emptyFrames, false);
    while (const FramePipe::Frame* f = pipe.next()) {
        for (Contender& c : contenders) {
            // Called directly and not through timedProcess, so that the median cost stays that of
            // the scripted loop.
            c.source->process(f->depth.data(), scene::kWidth, scene::kHeight);
            // Each new-user event adds one, so a phantom that is lost and found again counts
            // twice.
            for (const tracker::UserEvent& e : c.source->events())
                c.phantomUsers += e.kind == tracker::UserEvent::NewUser;
            const uint16_t* labels = c.source->labels();
            // A frame adds one at most, however many users or pixels are labelled in it.
            c.phantomFrames += std::any_of(labels, labels + pixels, [](uint16_t l) { return l != 0; });
        }
    }

    for (size_t c = 0; c < contenders.size(); ++c) printFigures(contenders[c], scores[c], emptyFrames);
    return recordingsPlayed ? 0 : 1;
}
