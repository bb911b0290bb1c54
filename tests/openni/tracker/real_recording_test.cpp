// The tracker on real depth recordings, scored against the truth derived from each recording
// (see bench/tracker_quality/recordings). The recordings are read in place; without them the
// tests are skipped.

#include "OverheadTruth.h"
#include "RawRecording.h"
#include "StillFrame.h"
#include "UserTracker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

using tracker::UserEvent;
using tracker::UserTracker;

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

// A real Kinect v1 frame played as a still recording with the sensor model's noise on top,
// loaded once per test; skipped without it.
class StillRoom : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        std::string error;
        if (!loadStillFrame(recordingFolder(GetParam()), still, error)) GTEST_SKIP() << "no frame: " << error;
    }
    // Plays `frames` frames (noise from frame `noiseFrom` on) into `tracker`; calls `each` with
    // the frame's number and depth after every frame.
    template <class F>
    void play(UserTracker& tracker, int frames, int noiseFrom, F each) const {
        constexpr double kFocalLength = 525.0;  // Kinect v1 at 640 columns
        tracker.setFieldOfView(2 * std::atan(still.recording.width / (2 * kFocalLength)),
                               2 * std::atan(still.recording.height / (2 * kFocalLength)));
        std::vector<uint16_t> depth(still.recording.pixels());
        for (int f = 0; f < frames; ++f) {
            senseStillFrame(still, noiseFrom + f, 1, depth.data());
            tracker.process(depth.data(), still.recording.width, still.recording.height);
            each(f, depth);
        }
    }
    std::set<uint16_t> users(const UserTracker& tracker) const {
        std::set<uint16_t> ids(tracker.labels(), tracker.labels() + still.recording.pixels());
        ids.erase(0);
        return ids;
    }

    StillFrame still;
};

class EmptyOffice : public StillRoom {};

TEST_P(EmptyOffice, NothingIsAUser) {
    // An office with a high-backed chair, a desk with monitors, a lamp and a drawer cabinet, a
    // bag and a box, nobody in it: no pixel of any user in 40 frames, whatever the noise.
    for (const int noiseFrom : {0, 40, 80}) {
        SCOPED_TRACE("noise from frame " + std::to_string(noiseFrom));
        UserTracker tracker;
        int labelledFrames = 0, newUsers = 0;
        play(tracker, 40, noiseFrom, [&](int, const std::vector<uint16_t>&) {
            labelledFrames += !users(tracker).empty();
            for (const UserEvent& e : tracker.events()) newUsers += e.kind == UserEvent::NewUser;
        });
        EXPECT_EQ(labelledFrames, 0);
        EXPECT_EQ(newUsers, 0);
    }
}
INSTANTIATE_TEST_SUITE_P(Shared, EmptyOffice, ::testing::Values("front_kinect_office_empty"));

class FivePeople : public StillRoom {};

TEST_P(FivePeople, AreFiveUsersEachWhole) {
    // Five people side by side, the third and fourth shoulder to shoulder: from the first frame
    // after the warm-up, five users, each lying on one person with an IoU of at least 0.85
    // against their mask in every frame (no straight cut through anyone).
    ASSERT_EQ(still.people, 5);
    for (const int noiseFrom : {0, 60, 120}) {
        SCOPED_TRACE("noise from frame " + std::to_string(noiseFrom));
        UserTracker tracker;
        const int learning = tracker.settings().warmUpFrames;
        double lowest = 1.0;
        int frames = 0;
        play(tracker, 40, noiseFrom, [&](int f, const std::vector<uint16_t>& depth) {
            if (f < learning) return;
            ++frames;
            EXPECT_EQ(users(tracker).size(), 5u) << "frame " << f;
            std::vector<std::array<int, 256>> overlap(still.people + 1, std::array<int, 256>{});  // person, user: pixels
            std::array<int, 256> userArea{};
            std::vector<int> personArea(still.people + 1, 0);
            for (int i = 0; i < still.recording.pixels(); ++i) {
                const int person = depth[i] ? still.truth[i] : 0, id = std::min<int>(tracker.labels()[i], 255);
                ++personArea[person], ++userArea[id], ++overlap[person][id];
            }
            std::set<int> taken;
            for (int person = 1; person <= still.people; ++person) {
                int best = 0;
                for (int id = 1; id < 256; ++id)
                    if (overlap[person][id] > (best ? overlap[person][best] : 0)) best = id;
                const int inter = best ? overlap[person][best] : 0;
                const double iou = static_cast<double>(inter) / (personArea[person] + (best ? userArea[best] : 0) - inter);
                EXPECT_TRUE(taken.insert(best).second) << "person " << person << " shares user " << best;
                lowest = std::min(lowest, iou);
            }
        });
        EXPECT_EQ(frames, 40 - learning);
        EXPECT_GE(lowest, 0.85);
    }
}
INSTANTIATE_TEST_SUITE_P(Shared, FivePeople, ::testing::Values("front_kinect_five_people"));
