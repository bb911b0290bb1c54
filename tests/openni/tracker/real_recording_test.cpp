// The tracker on real depth recordings, scored against the truth derived from each recording
// (see bench/tracker_quality/recordings). The recordings are read in place; without them the
// tests are skipped.

#include "OverheadTruth.h"
#include "RawRecording.h"
#include "UserTracker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

namespace {

std::string recordingFolder(const char* name) {
    const char* env = std::getenv("SNOWSCENE_REALDATA");
    const std::filesystem::path root = env && *env ? env : REALDATA_DIR;
    return (root / name).string();
}

struct Figures {
    double meanIoU = 0;       // over the frames where the whole person is in view
    double iouAfterFirst = 0; // the same, from the first frame a user lies on the person
    int firstUser = -1;       // frames from the start to that frame
    int longestPhantom = 0;   // frames in a row some user lay mostly off the person
    double largestUser = 0;   // largest user of any frame over the person's usual area
};

// Plays the recording from frame `start` into a fresh tracker. Every frame with the whole person
// in view is scored, those before the tracker has a user on them as 0.
Figures track(const RawRecording& recording, const OverheadTruth& truth, double focalLength, size_t start = 0) {
    UserTracker tracker;
    tracker.setFieldOfView(2 * std::atan(recording.width / (2 * focalLength)),
                           2 * std::atan(recording.height / (2 * focalLength)));
    std::vector<int> personAreas;
    for (size_t f = 0; f < recording.frames.size(); ++f)
        if (truth.wholeInView(static_cast<int>(f)))
            personAreas.push_back(static_cast<int>(std::count(truth.mask(f).begin(), truth.mask(f).end(), 1)));
    std::nth_element(personAreas.begin(), personAreas.begin() + personAreas.size() / 2, personAreas.end());
    const int usualArea = personAreas[personAreas.size() / 2];

    Figures figures;
    double iouSum = 0, iouSumAfter = 0;
    int scored = 0, scoredAfter = 0;
    std::map<int, int> phantomRun;  // user: frames in a row mostly off the person
    for (size_t f = start; f < recording.frames.size(); ++f) {
        tracker.process(recording.frames[f].data(), recording.width, recording.height);
        const std::vector<uint8_t>& person = truth.mask(f);
        std::map<int, int> area, onPerson;
        int personArea = 0;
        for (int i = 0; i < recording.pixels(); ++i) {
            personArea += person[i];
            const int id = tracker.labels()[i];
            if (id) ++area[id], onPerson[id] += person[i];
        }
        int best = 0;
        for (const auto& [id, on] : onPerson)
            if (!best || on > onPerson[best]) best = id;
        if (truth.wholeInView(static_cast<int>(f))) {
            const int inter = best ? onPerson[best] : 0;
            const double iou = static_cast<double>(inter) / (personArea + (best ? area[best] : 0) - inter);
            if (best && onPerson[best] * 2 >= area[best] && figures.firstUser < 0) figures.firstUser = static_cast<int>(f - start);
            iouSum += iou;
            ++scored;
            if (figures.firstUser >= 0) iouSumAfter += iou, ++scoredAfter;
        }
        for (auto& [id, run] : phantomRun)
            if (!area.count(id)) run = 0;
        for (const auto& [id, a] : area) {
            int& run = phantomRun[id];
            run = onPerson[id] * 2 < a ? run + 1 : 0;
            figures.longestPhantom = std::max(figures.longestPhantom, run);
            figures.largestUser = std::max(figures.largestUser, static_cast<double>(a) / usualArea);
        }
    }
    figures.meanIoU = scored ? iouSum / scored : 0;
    figures.iouAfterFirst = scoredAfter ? iouSumAfter / scoredAfter : 0;
    return figures;
}

}  // namespace

// The overhead walk, loaded once per test; skipped without the recording.
class OverheadWalk : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string folder = recordingFolder("overhead_tof_walk");
        std::string error;
        if (!loadRawRecording(folder, 0, 0, recording, error)) GTEST_SKIP() << "no recording: " << error;
        truth.emplace(recording, loadHeadPositions(folder, static_cast<int>(recording.frames.size())), settings);
    }
    Figures trackFrom(size_t start) const { return track(recording, *truth, settings.focalLengthPixels, start); }

    RawRecording recording;
    const OverheadTruthSettings settings;
    std::optional<OverheadTruth> truth;
};

TEST_F(OverheadWalk, FoundFromTheFirstWholeFrame) {
    // A real time-of-flight camera on the ceiling; someone walks in from the left edge, there
    // from the first frame. Found well from the first frame they are wholly in view, no user
    // lying off them for more than a third of a second, none much larger than a person.
    ASSERT_NEAR(truth->cameraHeightMm(), 3370, 100);  // the floor as the recording's notes give it
    const Figures figures = trackFrom(0);
    EXPECT_GE(figures.meanIoU, 0.85);
    EXPECT_LE(figures.longestPhantom, 10);
    EXPECT_LE(figures.largestUser, 2.0);
}

TEST_F(OverheadWalk, StartedWithThePersonInTheRoom) {
    // The tracker starts while the person is mid-room, walking: they are a user within ten
    // frames, whole from then on, and no user lies off them.
    for (const size_t start : {40, 80, 120}) {
        SCOPED_TRACE("from frame " + std::to_string(start));
        const Figures figures = trackFrom(start);
        EXPECT_GE(figures.firstUser, 0);
        EXPECT_LE(figures.firstUser, 10);
        EXPECT_GE(figures.meanIoU, 0.80);
        EXPECT_GE(figures.iouAfterFirst, 0.90);
        EXPECT_EQ(figures.longestPhantom, 0);
    }
}
