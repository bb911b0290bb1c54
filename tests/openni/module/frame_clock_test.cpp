// OpenNI brings the depth and the image node up to date one after the other; a frame may come
// in between. The clock must still hand both nodes the same frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <string>
#include <vector>

#include "FrameClock.h"

namespace {

constexpr int kPixels = scene::kWidth * scene::kHeight;

TEST(FrameClock, NodeTakingAfterANewFrameGetsTheFrameItsPartnerTook) {
    vcam::FrameClock clock;
    std::vector<uint16_t> depth(kPixels);
    std::vector<uint8_t> rgb(kPixels * 3);
    struct Taken {
        uint32_t depth, imageAfterNewFrame, depthNext, imageNext;
    } taken{};
    std::promise<void> done;
    // Callbacks run on the clock thread, which makes no new frame until they return: each step
    // below sees exactly the frames it names.
    const auto image = clock.subscribe(vcam::Stream::Image, [] {});
    const auto steps = clock.subscribe(vcam::Stream::Depth, [&] {
        const uint32_t newest = clock.newestFrameId(vcam::Stream::Depth);
        if (newest == 3) taken.depth = clock.take(vcam::Stream::Depth, 2, depth.data(), false, nullptr);
        if (newest == 4) {
            taken.imageAfterNewFrame = clock.take(vcam::Stream::Image, 2, rgb.data(), false, nullptr);
            taken.depthNext = clock.take(vcam::Stream::Depth, 3, depth.data(), false, nullptr);
            taken.imageNext = clock.take(vcam::Stream::Image, 3, rgb.data(), false, nullptr);
            done.set_value();
        }
    });
    done.get_future().wait();
    clock.unsubscribe(steps);
    clock.unsubscribe(image);

    EXPECT_EQ(taken.depth, 3u);
    EXPECT_EQ(taken.imageAfterNewFrame, 3u);  // frame 4 is out, but depth holds 3
    EXPECT_EQ(taken.depthNext, 4u);
    EXPECT_EQ(taken.imageNext, 4u);
}

TEST(FrameClock, TakenFrameIsTheRoomsFrameBeforeItsId) {
    vcam::FrameClock clock;
    std::vector<uint16_t> got(kPixels), expected(kPixels);
    std::promise<uint32_t> taken;
    bool once = false;
    const auto token = clock.subscribe(vcam::Stream::Depth, [&] {
        if (once) return;
        once = true;
        uint64_t timestamp = 0;
        taken.set_value(clock.take(vcam::Stream::Depth, 0, got.data(), false, &timestamp));
        EXPECT_EQ(timestamp, vcam::FrameClock::timestampOf(1));
    });
    const uint32_t id = taken.get_future().get();
    clock.unsubscribe(token);
    ASSERT_EQ(id, 1u);
    scene::VirtualRoom().render(0, expected.data(), nullptr, nullptr);
    EXPECT_EQ(got, expected);
}

// A 60 fps stream beside a 30 fps one: the clock ticks at 60, the slower stream gets the ticks on
// the 30 fps grid, and its frames carry the id and timestamp of the faster stream's frame of the
// same tick.
TEST(FrameClock, SlowerStreamGetsEveryOtherTickOfTheFasterOne) {
    vcam::FrameClock clock;
    struct Seen {
        uint32_t id;
        uint64_t timestamp;
    };
    std::vector<Seen> depth, image;
    std::promise<void> done;
    const auto imageToken = clock.subscribe(vcam::Stream::Image, [&] {
        Seen s{};
        s.id = clock.newestFrameId(vcam::Stream::Image, &s.timestamp);
        image.push_back(s);
    }, 30);
    const auto depthToken = clock.subscribe(vcam::Stream::Depth, [&] {
        Seen s{};
        s.id = clock.newestFrameId(vcam::Stream::Depth, &s.timestamp);
        depth.push_back(s);
        if (depth.size() == 20) done.set_value();
    }, 60);
    done.get_future().wait();
    clock.unsubscribe(depthToken);
    clock.unsubscribe(imageToken);

    uint64_t shortest = ~0ull;
    for (size_t i = 1; i < depth.size(); ++i) shortest = std::min(shortest, depth[i].timestamp - depth[i - 1].timestamp);
    EXPECT_LE(shortest, 16667u);  // 1/60 s, unless every tick was too slow
    ASSERT_GE(image.size(), 5u);
    for (size_t i = 0; i < image.size(); ++i) {
        const uint64_t slot = (image[i].timestamp * 60 + 500000) / 1000000;
        EXPECT_EQ(slot % 2, 0u) << image[i].timestamp;  // on the 30 fps grid
        const bool matched = std::any_of(depth.begin(), depth.end(), [&](const Seen& d) {
            return d.id == image[i].id && d.timestamp == image[i].timestamp;
        });
        EXPECT_TRUE(matched) << "image frame " << image[i].id;
    }
}

}  // namespace

// The room the process's clock shows, chosen from outside through the environment.
TEST(FrameClock, ScriptNamedByTheEnvironment) {
    struct Case {
        const char* value;
        scene::Script script;
        bool complains;
    };
    const Case cases[] = {{nullptr, scene::Script::People, false},
                          {"", scene::Script::People, false},
                          {"people", scene::Script::People, false},
                          {"empty", scene::Script::EmptyRoom, false},
                          {"Empty", scene::Script::People, true},
                          {"nobody", scene::Script::People, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        testing::internal::CaptureStderr();
        EXPECT_EQ(vcam::FrameClock::scriptNamed(c.value), c.script);
        const std::string said = testing::internal::GetCapturedStderr();
        if (c.complains) {
            EXPECT_NE(said.find(std::string("SNOWSCENE_VIRTUAL_SCRIPT=\"") + c.value + "\""), std::string::npos) << said;
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        } else {
            EXPECT_EQ(said, "");
        }
    }
}
