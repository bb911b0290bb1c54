// Choosing cameras without OpenNI: the --camera values read and written back, the order the
// attached cameras are listed in, and `all` made into the cameras attached.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CameraChoice.h"
#include "AttachedCameras.h"

namespace {

using ofxdepthcamera::AttachedCamera;

// Each text makes a round trip: it is parsed, its kind and written form are compared with the
// table, and the written form is parsed once more.
TEST(CameraChoiceText, ReadsEachKindAndWritesItBack) {
    struct Case {
        const char* text;
        CameraKind kind;
        const char* written;  // toString()
    };
    // Keywords match in any letter case and are written in lower case, so REAL comes back as real.
    // Recordings and devices come back exactly as typed, down to the capital .ONI and the zeros of
    // bus 003.
    const Case cases[] = {
        {"auto", CameraKind::Auto, "auto"},
        {"REAL", CameraKind::Real, "real"},
        {"Virtual", CameraKind::Virtual, "virtual"},
        {"all", CameraKind::All, "all"},
        {"ALL", CameraKind::All, "all"},
        {"room/People.ONI", CameraKind::Recording, "room/People.ONI"},
        {"file://x.oni", CameraKind::Recording, "file://x.oni"},  // a path first, by its ending
        {"1d27/0600@1/7", CameraKind::Device, "1d27/0600@1/7"},
        {"2BC5/401@003/12", CameraKind::Device, "2BC5/401@003/12"},  // case kept
        {"snowscene://virtual-room-2", CameraKind::Device, "snowscene://virtual-room-2"},
        {"freenect://0", CameraKind::Device, "freenect://0"},
        {"x-vendor.cam+1://usb/3", CameraKind::Device, "x-vendor.cam+1://usb/3"},
    };
    for (const Case& c : cases) {
        CameraChoice choice;
        std::string error;
        // An assertion that ends the test, because after a failed parse the checks below would
        // compare a choice that was never filled in.
        ASSERT_TRUE(CameraChoice::parse(c.text, choice, error)) << c.text << ": " << error;
        EXPECT_EQ(choice.kind, c.kind) << c.text;
        EXPECT_EQ(choice.toString(), c.written) << c.text;
        CameraChoice again;
        // What toString() writes must itself be valid input and settle at once: REAL gives real,
        // and real gives real again.
        ASSERT_TRUE(CameraChoice::parse(choice.toString(), again, error)) << c.text;
        EXPECT_EQ(again.kind, choice.kind) << c.text;
        EXPECT_EQ(again.toString(), choice.toString()) << c.text;
    }
}

// Typos of a keyword, half a device source and the like are refused with the whole list of
// what is taken, and leave the choice as it was.
TEST(CameraChoiceText, RefusesWhatIsNeitherKeywordRecordingNorDevice) {
    // Most entries are one step from a valid form: five digits in 12345, a letter that is not
    // hexadecimal in gx27, a colon for the slash, a trailing x after the address, a scheme that
    // starts with a digit or holds a space, nothing after the scheme.
    const char* bad[] = {"",
                         "reel",
                         "virtaul",
                         "alll",
                         "kinect",
                         "1d27/0600",
                         "1d27/0600@1",
                         "1d27/0600@1/",
                         "1d27:0600@1/7",
                         "12345/0600@1/7",
                         "1d27/0600@1/7x",
                         "gx27/0600@1/7",
                         "://x",
                         "snowscene://",
                         "1scheme://x",
                         "sc heme://x",
                         "room.on",
                         "/dev/video0"};
    for (const char* text : bad) {
        CameraChoice choice;
        // Set beforehand so that a refused parse which still wrote a kind shows up in the last
        // check of the loop.
        choice.kind = CameraKind::Virtual;
        std::string error;
        EXPECT_FALSE(CameraChoice::parse(text, choice, error)) << text;
        // The whole message is compared, so a change to its wording or to the accepted forms has
        // to be made here too. The refused text closes it in quotes, which for the empty text
        // leaves an empty pair.
        EXPECT_EQ(error, std::string("camera must be auto, real, virtual, all, a .oni recording or a camera as "
                                     "--list-cameras prints it (VID/PID@BUS/ADDR or SCHEME://...), not \"") +
                             text + "\"")
            << text;
        EXPECT_EQ(choice.kind, CameraKind::Virtual) << text;
    }
}

// The sources in a list are all different, so they alone identify the order.
std::vector<std::string> sourcesOf(const std::vector<AttachedCamera>& cameras) {
    std::vector<std::string> sources;
    for (const AttachedCamera& camera : cameras) sources.push_back(camera.source);
    return sources;
}

// By serial (whatever the sources, which change with the USB port), then those without one by
// source; the same whichever order they came in.
TEST(AttachedCameras, SortedBySerialThenBySource) {
    // Serial order contradicts source order here: by source, C at 1/2 would come before B at 1/3,
    // and A at 3/5 last of the three.
    const std::vector<AttachedCamera> listed = {
        {"1d27/0600@2/9", "PrimeSense", "SensorV2", ""}, {"2bc5/0401@1/3", "Orbbec", "Astra", "B"},
        {"1d27/0600@1/4", "PrimeSense", "SensorV2", ""}, {"2bc5/0401@1/2", "Orbbec", "Astra", "C"},
        {"2bc5/0401@3/5", "Orbbec", "Astra", "A"},
    };
    // Serials A, B, C first, then the two cameras without one, 1/4 before 2/9. An empty serial
    // goes last, although an empty string compares lowest.
    const std::vector<std::string> expected = {"2bc5/0401@3/5", "2bc5/0401@1/3", "2bc5/0401@1/2", "1d27/0600@1/4",
                                               "1d27/0600@2/9"};
    std::vector<AttachedCamera> cameras = listed;
    ofxdepthcamera::sortCameras(cameras);
    EXPECT_EQ(sourcesOf(cameras), expected);
    // Refilled from the untouched list, since sorting works in place.
    cameras.assign(listed.rbegin(), listed.rend());
    ofxdepthcamera::sortCameras(cameras);
    EXPECT_EQ(sourcesOf(cameras), expected);
}

// Two spaces separate the parts; without a serial, both its label and the spaces before it are
// dropped.
TEST(AttachedCameras, LineShowsSourceNameAndSerialWhenThereIsOne) {
    EXPECT_EQ(ofxdepthcamera::describeCamera({"2bc5/0401@1/3", "Orbbec", "Astra", "AB12"}),
              "2bc5/0401@1/3  Orbbec/Astra  serial AB12");
    EXPECT_EQ(ofxdepthcamera::describeCamera({"1d27/0600@1/4", "PrimeSense", "SensorV2", ""}),
              "1d27/0600@1/4  PrimeSense/SensorV2");
}

// Uses EXPECT_TRUE because gtest's ASSERT macros cannot be used in a function that returns a
// value. A failed parse is reported and the choice is still returned.
CameraChoice choose(const char* text) {
    CameraChoice choice;
    std::string error;
    EXPECT_TRUE(CameraChoice::parse(text, choice, error)) << text;
    return choice;
}

std::string joined(const std::vector<CameraChoice>& choices) {
    std::string text;
    // The comma depends on the text gathered so far, so none leads and an empty list gives an
    // empty string.
    for (const CameraChoice& choice : choices) text += (text.empty() ? "" : ",") + choice.toString();
    return text;
}

TEST(AttachedCameras, AllBecomesTheCamerasAttachedInTheirOrder) {
    const std::vector<AttachedCamera> attached = {{"a://1", "V", "N", "S1"}, {"b://2", "V", "N", "S2"}};
    struct Case {
        std::vector<const char*> choices;
        std::vector<AttachedCamera> attached;
        const char* expanded;
    };
    const Case cases[] = {
        {{"all"}, attached, "a://1,b://2"},          {{"virtual", "all"}, attached, "virtual,a://1,b://2"},
        {{"all", "a://1"}, attached, "b://2,a://1"},  // named elsewhere: once, where it was named
        {{"all", "all"}, attached, "a://1,b://2"},   {{"all"}, {}, "real"},  // nothing attached: waits for a camera
        {{"auto", "x.oni"}, attached, "auto,x.oni"},
    };
    for (const Case& c : cases) {
        std::vector<CameraChoice> choices;
        for (const char* text : c.choices) choices.push_back(choose(text));
        // The attached cameras are passed in, so the result does not depend on the machine's
        // hardware.
        EXPECT_EQ(joined(ofxdepthcamera::expandAllCameras(choices, c.attached)), c.expanded) << joined(choices);
    }
}

}  // namespace
