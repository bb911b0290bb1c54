// OpenNI brings the depth and the image node up to date one after the other; a frame may come
// in between. The clock must still hand both nodes the same frame.
#include <gtest/gtest.h>

#include <future>
#include <vector>

#include "FrameClock.h"

namespace {

constexpr int kPixels = vroom::kWidth * vroom::kHeight;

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
    vroom::VirtualRoom().render(0, expected.data(), nullptr, nullptr);
    EXPECT_EQ(got, expected);
}

}  // namespace
