// The room's frames are pinned: the tracker's quality figures and its tuning rest on these exact
// depth, colour and ground-truth values, so a faster renderer must give every bit back. The
// digests below were recorded when the sensor model was calibrated against a real camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "VirtualRoom.h"

namespace {

using scene::Script;
constexpr int kPixels = scene::kWidth * scene::kHeight;

// Word-wise multiply-xorshift hash; enough to tell any changed value.
uint64_t digest(const void* data, size_t bytes, uint64_t h = 0x9e3779b97f4a7c15ull) {
    // Reading through a byte pointer and memcpy lets one function hash 16-bit, 8-bit and 64-bit
    // data without alignment trouble. Words take the host's byte order, so the recorded values
    // hold only for machines of the same order.
    const auto* p = static_cast<const uint8_t*>(data);
    // The last word may be short: for the four bytes from peopleDigest, min(8, 4) copies four and
    // the rest of the word stays zero.
    for (size_t i = 0; i < bytes; i += 8) {
        uint64_t word = 0;
        std::memcpy(&word, p + i, std::min<size_t>(8, bytes - i));
        // Multiplying by an odd number modulo 2^64 can be undone, as can the shift below, so two
        // buffers of equal length that differ in just one word always end with different digests.
        h = (h ^ word) * 0x100000001b3ull;
        // A product carries changes only towards higher bits; this brings them back down, so the
        // low bits depend on whole words too.
        h ^= h >> 29;
    }
    return h;
}

struct FrameDigest {
    uint64_t depth = 0, rgb = 0, truth = 0;
    bool operator==(const FrameDigest& o) const { return depth == o.depth && rgb == o.rgb && truth == o.truth; }
};

// An output that is not asked for gets digest 0, so after a partial render compare only the field
// that was requested, not the whole struct.
FrameDigest renderDigest(const scene::VirtualRoom& room, int frame, bool depth = true, bool rgb = true,
                         bool truth = true) {
    // The filler is nonzero because 0 is a real value here (no reading in depth, nobody in truth).
    // A pixel left unwritten thus shows up in the digest instead of passing for a hole or for the
    // room.
    std::vector<uint16_t> d(kPixels, 0xeeee);
    std::vector<uint8_t> c(kPixels * 3, 0xee), t(kPixels, 0xee);
    room.render(frame, depth ? d.data() : nullptr, rgb ? c.data() : nullptr, truth ? t.data() : nullptr);
    return {depth ? digest(d.data(), d.size() * 2) : 0, rgb ? digest(c.data(), c.size()) : 0,
            truth ? digest(t.data(), t.size()) : 0};
}

// Each view's digest seeds the next, so the order of the people counts. With nobody listed the
// result stays 0.
uint64_t peopleDigest(const scene::VirtualRoom& room, int frame) {
    uint64_t h = 0;
    for (const auto& v : room.people(frame)) {
        // Copying the fields into a byte array keeps the struct's padding, whose content is
        // unspecified, out of the hash.
        const uint8_t bytes[] = {static_cast<uint8_t>(v.person), v.present, v.whollyVisible, v.stillSinceStart};
        h = digest(bytes, sizeof bytes, h);
    }
    return h;
}

// Frames of one script sampled through its loop, and a few indices outside it (the noise
// follows the unwrapped index), folded into one digest per output.
struct Pin {
    Script script;
    unsigned seed;
    uint64_t depth, rgb, truth, people;
};

// The list and its order are part of every recorded value: adding, dropping or moving a frame
// changes all the pins.
std::vector<int> pinnedFrames(const scene::VirtualRoom& room) {
    std::vector<int> frames;
    for (int f = 3; f < room.loopFrames(); f += 37) frames.push_back(f);
    frames.push_back(-5);
    // The remainder is taken first, so this is the moment of frame 1140 seen one loop later: a
    // loop of 600 frames would give 600 + 540 = 1140, one of 2000 gives 3140.
    frames.push_back(room.loopFrames() + 1140 % room.loopFrames());
    frames.push_back(100003);
    return frames;
}

// Each frame's digest is hashed with the running value as its seed, so four numbers stand for all
// the sampled frames.
Pin measure(Script script, unsigned seed) {
    const scene::VirtualRoom room(seed, script);
    Pin pin{script, seed, 0, 0, 0, 0};
    for (int f : pinnedFrames(room)) {
        const FrameDigest d = renderDigest(room, f);
        pin.depth = digest(&d.depth, 8, pin.depth);
        pin.rgb = digest(&d.rgb, 8, pin.rgb);
        pin.truth = digest(&d.truth, 8, pin.truth);
        const uint64_t p = peopleDigest(room, f);
        pin.people = digest(&p, 8, pin.people);
    }
    return pin;
}

// Both People rows share their colour and people digests but not depth and truth, since the seed
// drives only the sensor noise and truth follows the readings. EmptyRoom has 0 for people because
// hashing a zero word from a zero seed gives zero.
const Pin kPins[] = {
    {Script::People, 1, 0x5e0bf84fbd9d158cull, 0x168a545b617c05b1ull, 0x45090970fe8d76d2ull, 0xa9791cad35dda839ull},
    {Script::People, 2, 0x8ed1cc9cc57db653ull, 0x168a545b617c05b1ull, 0xdcc3e7b01c7b95afull, 0xa9791cad35dda839ull},
    {Script::EmptyRoom, 1, 0x6ae1ff254df659d1ull, 0x63209e3ec9d21d8bull, 0x1385bb30c14fb14cull, 0x0000000000000000ull},
    {Script::StandingStill, 1, 0x884135d9e0a9ab20ull, 0x36f59b9c66ae1a6dull, 0x265f61a840429eb7ull, 0x2ac5a8566d04926eull},
    {Script::SittingDown, 1, 0xdf1db1ba35a9429dull, 0x5cf07b68a1a2ad0eull, 0x9e9d743064e9ae82ull, 0x0cbeb2b5ccb65e42ull},
    {Script::SideBySide, 1, 0x4a6aabebd5454c9dull, 0xf8bccee33d582ad4ull, 0x5dcd42b9590de895ull, 0x4abdfd08a22d0bf2ull},
    {Script::ObjectAppears, 1, 0x48e7d8d9d3cc699bull, 0xbf8307f5d9095559ull, 0xf42b82a68a0e1ee8ull, 0x67488c87e41c1ae9ull},
    {Script::DoorOpens, 1, 0x572c9873025e31e3ull, 0xe125b4f541922616ull, 0x01f90bb909b730ebull, 0x5630759aa10087f1ull},
    {Script::PresentFromStart, 1, 0x329a367fa5434f61ull, 0x4c7ad2064b8c34acull, 0x1ba282b55cc99662ull, 0x138e38f4bbaf3cb1ull},
    {Script::MirrorChange, 1, 0x173329da5bf5d2cfull, 0xc381b8dd954d7377ull, 0x0a3215915c22a395ull, 0x8ccc6b66f042193eull},
    {Script::StillFromStart, 1, 0x096eb8ecebcc9cc9ull, 0x124ed781c52ac034ull, 0xee286f940c4a306bull, 0x103c27f9df83a654ull},
    {Script::TurningClose, 1, 0xa8001c35997c72f3ull, 0xe48dbb0c10f0852bull, 0x8eea32f21b55d787ull, 0xf96f63e7d0f598c4ull},
    {Script::TallThings, 1, 0x9772e1033b750531ull, 0xbaa38adea742068aull, 0xbccf95122330b385ull, 0x443345cfa841282aull},
    {Script::Office, 1, 0xf54a09f0a672a013ull, 0x0288e76ece8d5019ull, 0xcc72e0fd066755d2ull, 0x0a2552fc5060121dull},
    {Script::FarEntry, 1, 0x411386753a0cf1e0ull, 0xc63abd937d866d39ull, 0x079a34768b9a0265ull, 0xd76e7a853f46037eull},
    {Script::Group, 1, 0x2fa779d2c005b328ull, 0xa4ea0d1952787c42ull, 0xcdcec79a23a1138eull, 0xf5dfd3c05a8b5b0dull},
    {Script::Children, 1, 0xc73bd97453db08a6ull, 0xe128d64fdb376e9bull, 0x661316842740aca6ull, 0xca1f9aa7a2bc3eb9ull},
    {Script::SeatedFromStart, 1, 0x0f167a308eb7b437ull, 0x95edf973a3df0415ull, 0x5fd004f4bcfcef29ull, 0x7e1abe7203d96abbull},
    {Script::WalksAway, 1, 0x50a7a53269da9bb4ull, 0x5785cedd911406edull, 0xf8b9302c28143fc9ull, 0x180e1c516e092e57ull},
};

std::string hex(uint64_t v) {
    char text[32];
    // The cast matches %llx wherever uint64_t is a different type, and the text needs 22 of the 32
    // bytes, terminator included.
    std::snprintf(text, sizeof text, "0x%016llxull", static_cast<unsigned long long>(v));
    return text;
}

TEST(RoomFrames, AreBitForBitThoseRecorded) {
    for (const Pin& want : kPins) {
        const Pin got = measure(want.script, want.seed);
        // On a mismatch this prints the four measured digests in the table's column order and
        // notation.
        const std::string line = std::string(scene::scriptName(want.script)) + " seed " + std::to_string(want.seed) +
                                 ": {" + hex(got.depth) + ", " + hex(got.rgb) + ", " + hex(got.truth) + ", " +
                                 hex(got.people) + "}";
        EXPECT_EQ(got.depth, want.depth) << line;
        EXPECT_EQ(got.rgb, want.rgb) << line;
        EXPECT_EQ(got.truth, want.truth) << line;
        EXPECT_EQ(got.people, want.people) << line;
    }
}

// Whatever a thread rendered before (another script, a busier frame, only some outputs, the
// people's visibility) leaves nothing behind in the next frame.
TEST(RoomFrames, DoNotDependOnWhatWasRenderedBefore) {
    struct Case {
        Script script;
        int frame;
    };
    const Case cases[] = {{Script::People, 1140}, {Script::EmptyRoom, 1140}, {Script::People, 450},
                          {Script::DoorOpens, 900}, {Script::People, 0},     {Script::ObjectAppears, 1200},
                          {Script::People, 1290},   {Script::SittingDown, 700}, {Script::People, 1141}};
    std::vector<FrameDigest> inOrder;
    // Reference digests come from the main thread, with a new room for each case and all three
    // outputs rendered.
    for (const Case& c : cases) inOrder.push_back(renderDigest(scene::VirtualRoom(1, c.script), c.frame));

    std::thread other([&] {
        // Going backwards on a new thread gives the frames other predecessors than in the
        // reference pass. The index is signed so that the loop can end below zero.
        for (int k = static_cast<int>(std::size(cases)) - 1; k >= 0; --k) {
            const scene::VirtualRoom room(1, cases[k].script);
            // The result is dropped; the call is there to work out visibility for another frame
            // just before rendering. For k = 8 that is case (8 + 3) % 9 = 2, frame 450.
            room.people(cases[(k + 3) % std::size(cases)].frame);
            const FrameDigest depthOnly = renderDigest(room, cases[k].frame, true, false, false);
            const FrameDigest rgbOnly = renderDigest(room, cases[k].frame, false, true, false);
            const FrameDigest truthOnly = renderDigest(room, cases[k].frame, false, false, true);
            EXPECT_EQ(depthOnly.depth, inOrder[k].depth) << scene::scriptName(cases[k].script) << " " << cases[k].frame;
            EXPECT_EQ(rgbOnly.rgb, inOrder[k].rgb) << scene::scriptName(cases[k].script) << " " << cases[k].frame;
            EXPECT_EQ(truthOnly.truth, inOrder[k].truth) << scene::scriptName(cases[k].script) << " " << cases[k].frame;
            // The full render comes last, right after three partial ones of the same frame, and
            // must still match in every output.
            EXPECT_TRUE(renderDigest(room, cases[k].frame) == inOrder[k]);
        }
    });
    // The lambda holds cases and inOrder by reference, so the thread has to finish before they go
    // out of scope.
    other.join();
}

}  // namespace
