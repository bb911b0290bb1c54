// Hostile depth frames through the tracker: it must not crash, must keep ids within 1..255
// and must not grow its buffers once it has seen each kind of frame.

#include "BoxRoom.h"
#include "UserTracker.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

using tracker::TrackerSettings;
using tracker::UserEvent;
using tracker::UserTracker;

namespace {

using Frame = std::vector<uint16_t>;
constexpr int width = 640, height = 480;

std::vector<std::function<void(Frame&, int)>> hostileFrames(std::mt19937& random) {
    return {
        [](Frame& f, int) { std::fill(f.begin(), f.end(), 0); },
        [](Frame& f, int) { std::fill(f.begin(), f.end(), 65535); },
        [&random](Frame& f, int) {
            std::uniform_int_distribution<int> any(0, 65535);
            for (uint16_t& v : f) v = static_cast<uint16_t>(any(random));
        },
        [&random](Frame& f, int) {
            std::uniform_int_distribution<int> near(400, 4000);
            for (uint16_t& v : f) v = static_cast<uint16_t>(near(random));
        },
        [](Frame& f, int n) {  // checkerboards of changing square size and phase
            const int side = 1 + n % 9;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    f[y * width + x] = ((x / side + y / side + n) % 2) ? 800 : 4000;
        },
        [](Frame& f, int n) {  // the whole picture jumps between near and far
            std::fill(f.begin(), f.end(), static_cast<uint16_t>(n % 2 ? 700 : 5000));
        },
        [](Frame& f, int n) {  // many people-sized stripes at different depths
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    f[y * width + x] = static_cast<uint16_t>(1000 + ((x / 12 + n) % 40) * 150 + (y / 40) * 7);
        },
    };
}

void expectSaneIds(const UserTracker& tracker) {
    for (const UserEvent& e : tracker.events()) {
        ASSERT_GE(e.id, 1);
        ASSERT_LE(e.id, 255);
    }
    const uint16_t* labels = tracker.labels();
    for (int i = 0; i < tracker.width() * tracker.height(); ++i) {
        ASSERT_LE(labels[i], 255);
        if (labels[i]) {
            ASSERT_TRUE(tracker.hasUser(labels[i])) << "label of no user: " << labels[i];
        }
    }
}

}  // namespace

TEST(TrackerStress, HostileFramesKeepIdsInRangeAndMemoryFlat) {
    std::mt19937 random(1234);
    const auto kinds = hostileFrames(random);
    UserTracker tracker;
    BoxRoom room(width, height);
    Frame frame(static_cast<size_t>(width) * height);

    auto runRound = [&](int round) {
        for (size_t k = 0; k < kinds.size(); ++k) {
            for (int n = 0; n < 12; ++n) {
                kinds[k](frame, n + round);
                tracker.process(frame.data(), width, height);
                expectSaneIds(tracker);
            }
            // Normal frames in between, so the model is disturbed from a learnt state too.
            for (int n = 0; n < 5; ++n) {
                tracker.process(room.render({personAt(40 + 20 * n)}), width, height);
                expectSaneIds(tracker);
            }
        }
    };
    runRound(0);  // warm-up: every kind of frame seen once
    const size_t warmedUp = tracker.memoryBytes();
    for (int round = 1; round < 8; ++round) runRound(round);
    EXPECT_EQ(tracker.memoryBytes(), warmedUp);
}

TEST(TrackerStress, NeverMoreThan255Users) {
    // 400 separate blobs in one frame, each big enough to be a person far away.
    TrackerSettings settings;
    settings.minUserAreaSquareMetres = 0.0001f;
    UserTracker tracker(settings);
    Frame frame(static_cast<size_t>(width) * height, 3000);
    for (int i = 0; i < 20; ++i) tracker.process(frame.data(), width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((x / 8) % 2 && (y / 8) % 2) frame[y * width + x] = 1000;
    for (int i = 0; i < 3; ++i) {
        tracker.process(frame.data(), width, height);
        expectSaneIds(tracker);
    }
    EXPECT_EQ(tracker.userCount(), 255);
}
