// The virtual camera as third-party OpenNI 1.x code probes it: the device list, the depth node's
// projection properties, the offered modes and formats, the capabilities, and restarts.
#include <XnCppWrapper.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Sensor.h"
#include "VirtualRoom.h"

namespace {

// Fixture holding the context and the node handles of one test. gtest builds a new object for each
// test, so no mode, format or sync setting in these members carries over. Tests either call
// openCamera() first or, like the device list test, start from a bare context and fill depth and
// image themselves.
class ThirdPartyUse : public ::testing::Test {
protected:
    // Returns void because the ASSERT_ macros leave the function they stand in with a plain
    // return.
    void openCamera() {
        xn::EnumerationErrors errors;
        // The nodes named in the XML file belong to the script node, so script stays a member and
        // keeps them alive until TearDown().
        const XnStatus status = context.InitFromXmlFile(TEST_DATA_DIR "/CameraOnly.xml", script, &errors);
        ASSERT_EQ(status, XN_STATUS_OK) << xnGetStatusString(status);
        ASSERT_EQ(context.FindExistingNode(XN_NODE_TYPE_DEPTH, depth), XN_STATUS_OK);
        ASSERT_EQ(context.FindExistingNode(XN_NODE_TYPE_IMAGE, image), XN_STATUS_OK);
    }

    // gtest also runs this after a test that stopped at a failed ASSERT_. The node handles go
    // before the context they were created in.
    void TearDown() override {
        script.Release();
        depth.Release();
        image.Release();
        context.Release();
        context.Shutdown();
    }

    xn::Context context;
    xn::ScriptNode script;
    xn::DepthGenerator depth;
    xn::ImageGenerator image;
};

// Code that starts from the device list: one device, identified as virtual, and the streams made
// for that device need it.
TEST_F(ThirdPartyUse, DeviceListLeadsToTheStreams) {
    // A plain Init() creates no nodes, unlike openCamera(), so whatever this test uses has to come
    // from enumeration.
    ASSERT_EQ(context.Init(), XN_STATUS_OK);
    xn::NodeInfoList devices;
    ASSERT_EQ(context.EnumerateProductionTrees(XN_NODE_TYPE_DEVICE, nullptr, devices), XN_STATUS_OK);
    // Begin() equal to End() means an empty list, and the next line dereferences Begin().
    ASSERT_NE(devices.Begin(), devices.End()) << "no devices";
    xn::NodeInfo info = *devices.Begin();
    EXPECT_STREQ(info.GetDescription().strVendor, "Snowscene");
    EXPECT_STREQ(info.GetCreationInfo(), "SNOWSCENE-VIRTUAL-1");
    xn::Device device;
    ASSERT_EQ(context.CreateProductionTree(info, device), XN_STATUS_OK);
    ASSERT_TRUE(device.IsCapabilitySupported(XN_CAPABILITY_DEVICE_IDENTIFICATION));
    char text[128];
    // Passed by reference as the buffer's capacity, so it is set again before each further call.
    XnUInt32 size = sizeof text;
    ASSERT_EQ(device.GetIdentificationCap().GetSerialNumber(text, size), XN_STATUS_OK);
    EXPECT_STREQ(text, "SNOWSCENE-VIRTUAL-1");
    size = sizeof text;
    ASSERT_EQ(device.GetIdentificationCap().GetDeviceName(text, size), XN_STATUS_OK);
    EXPECT_NE(std::string(text).find("virtual"), std::string::npos) << text;
    // Four bytes cannot hold a name that contains "virtual", so the call must report the overflow
    // instead of cutting the text short without notice.
    size = 4;
    EXPECT_EQ(device.GetIdentificationCap().GetDeviceName(text, size), XN_STATUS_OUTPUT_BUFFER_OVERFLOW);
    XnUInt64 value;
    EXPECT_EQ(device.GetIntProperty("FirmwareVersion", value), XN_STATUS_NO_SUCH_PROPERTY);
    ::testing::internal::CaptureStderr();
    // Writing an unknown property must do two things: return the specific status and name the
    // property on stderr, where a user of third-party code can find it.
    EXPECT_EQ(device.SetIntProperty("RegistrationType", 1), XN_STATUS_NO_SUCH_PROPERTY);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("RegistrationType"), std::string::npos);

    xn::Query query;
    // Limits the search to production trees that need this very device, matched by its instance
    // name. Without the query any depth or image tree would do, and the check of the needed nodes
    // below would prove nothing.
    ASSERT_EQ(query.AddNeededNode(device.GetName()), XN_STATUS_OK);
    ASSERT_EQ(context.CreateAnyProductionTree(XN_NODE_TYPE_DEPTH, &query, depth), XN_STATUS_OK);
    ASSERT_EQ(context.CreateAnyProductionTree(XN_NODE_TYPE_IMAGE, &query, image), XN_STATUS_OK);
    for (xn::Generator* node : std::vector<xn::Generator*>{&depth, &image}) {
        xn::NodeInfo nodeInfo = node->GetInfo();
        // This is a reference into nodeInfo, which therefore has to be a named variable that
        // outlives it.
        xn::NodeInfoList& needed = nodeInfo.GetNeededNodes();
        ASSERT_NE(needed.Begin(), needed.End());
        EXPECT_STREQ((*needed.Begin()).GetInstanceName(), device.GetName());
    }
    // A local handle, which TearDown() does not know about.
    device.Release();
}

// Third-party code builds its projection from these; they must agree with OpenNI's own
// conversion (the field of view) and with the sensor model.
TEST_F(ThirdPartyUse, DepthPropertiesAgreeWithTheProjection) {
    openCamera();
    // The start values differ from the expected ones (shadow and noSample 1 instead of 0, maxShift
    // 0 instead of 2047), so a getter that returns OK without writing anything still fails the
    // test.
    XnUInt64 zpd = 0, maxShift = 0, shadow = 1, noSample = 1;
    XnDouble zpps = 0, emitterDistance = 0;
    ASSERT_EQ(depth.GetIntProperty("ZPD", zpd), XN_STATUS_OK);
    ASSERT_EQ(depth.GetRealProperty("ZPPS", zpps), XN_STATUS_OK);
    ASSERT_EQ(depth.GetRealProperty("LDDIS", emitterDistance), XN_STATUS_OK);
    ASSERT_EQ(depth.GetIntProperty("MaxShift", maxShift), XN_STATUS_OK);
    ASSERT_EQ(depth.GetIntProperty("ShadowValue", shadow), XN_STATUS_OK);
    ASSERT_EQ(depth.GetIntProperty("NoSampleValue", noSample), XN_STATUS_OK);
    EXPECT_EQ(shadow, 0u);
    EXPECT_EQ(noSample, 0u);
    EXPECT_EQ(maxShift, 2047u);
    EXPECT_DOUBLE_EQ(emitterDistance * 10, scene::kBaselineMm);  // centimetres

    // At 640 columns a pixel at the zero plane is 2 ZPPS wide: the usual formula lands where
    // OpenNI's conversion does.
    const XnPoint3D projective{100, 50, 2000};
    XnPoint3D real{};
    ASSERT_EQ(depth.ConvertProjectiveToRealWorld(1, &projective, &real), XN_STATUS_OK);
    // Pixel width grows in proportion to distance: 2 * zpps at Z = zpd, twice that at double the
    // distance. zpps is a double and comes first, so the division by the integer zpd is not cut to
    // whole numbers.
    const double mmPerPixel = 2 * zpps * projective.Z / zpd;
    // Column 100 lies 220 pixels left of the centre column 320, which gives a negative X.
    EXPECT_NEAR((projective.X - 320) * mmPerPixel, real.X, 1.0);
    // Rows count downwards but real Y points up, hence the swapped operands: row 50 is 190 pixels
    // above the centre row 240 and gives a positive Y.
    EXPECT_NEAR((240 - projective.Y) * mmPerPixel, real.Y, 1.0);

    // Anything else: "no such property", never a bare error.
    XnUInt64 i;
    XnDouble d;
    char s[16];
    EXPECT_EQ(depth.GetIntProperty("ConstShift", i), XN_STATUS_NO_SUCH_PROPERTY);
    EXPECT_EQ(depth.GetRealProperty("Gain", d), XN_STATUS_NO_SUCH_PROPERTY);
    EXPECT_EQ(depth.GetStringProperty("Serial", s, sizeof s), XN_STATUS_NO_SUCH_PROPERTY);
    // ZPD exists on the depth node, as read above, but not on the image node.
    EXPECT_EQ(image.GetIntProperty("ZPD", i), XN_STATUS_NO_SUCH_PROPERTY);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(depth.SetIntProperty("HoleFilter", 1), XN_STATUS_NO_SUCH_PROPERTY);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("HoleFilter"), std::string::npos) << said;
}

TEST_F(ThirdPartyUse, OfferedModesGiveFramesOfThatSize) {
    openCamera();
    ASSERT_EQ(depth.GetSupportedMapOutputModesCount(), 4u);
    ASSERT_EQ(image.GetSupportedMapOutputModesCount(), 2u);
    XnMapOutputMode first{};
    // Room for one entry where four modes exist: the call reports the overflow, yet must still
    // fill in the entry that fits, which the next checks read.
    XnUInt32 count = 1;
    ASSERT_EQ(depth.GetSupportedMapOutputModes(&first, count), XN_STATUS_OUTPUT_BUFFER_OVERFLOW);
    EXPECT_EQ(first.nXRes, 640u);  // the default is listed first
    EXPECT_EQ(first.nFPS, 30u);

    const scene::VirtualRoom room;
    std::vector<uint16_t> roomDepth(scene::kWidth * scene::kHeight);
    struct Case {
        XnMapOutputMode depthMode, imageMode;
    };
    // Uses each of the four depth modes once and both image modes, in equal and in mixed sizes.
    // The last pair must stay 640x480 at 30 fps, because the end of the test expects the depth
    // node to be in that mode still.
    const Case cases[] = {{{320, 240, 30}, {320, 240, 30}}, {{320, 240, 60}, {640, 480, 30}},
                          {{640, 480, 60}, {320, 240, 30}}, {{640, 480, 30}, {640, 480, 30}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.depthMode.nXRes) + "@" + std::to_string(c.depthMode.nFPS));
        ASSERT_EQ(depth.SetMapOutputMode(c.depthMode), XN_STATUS_OK);
        ASSERT_EQ(image.SetMapOutputMode(c.imageMode), XN_STATUS_OK);
        ASSERT_EQ(context.WaitAndUpdateAll(), XN_STATUS_OK);
        ASSERT_EQ(context.WaitAndUpdateAll(), XN_STATUS_OK);  // the first may predate the change
        xn::DepthMetaData d;
        xn::ImageMetaData m;
        depth.GetMetaData(d);
        image.GetMetaData(m);
        EXPECT_EQ(d.XRes(), c.depthMode.nXRes);
        EXPECT_EQ(d.YRes(), c.depthMode.nYRes);
        EXPECT_EQ(d.FPS(), c.depthMode.nFPS);
        // Two bytes per depth pixel: 320 * 240 * 2 = 153600. The image check below has three per
        // pixel for RGB24.
        EXPECT_EQ(d.DataSize(), c.depthMode.nXRes * c.depthMode.nYRes * 2);
        EXPECT_EQ(m.XRes(), c.imageMode.nXRes);
        EXPECT_EQ(m.DataSize(), c.imageMode.nXRes * c.imageMode.nYRes * 3);
        // Half size keeps real readings: the room's top left pixel of each 2x2 block.
        if (c.depthMode.nXRes == 320 && c.depthMode.nFPS == 30) {
            // Frame ids run one ahead of the room's frame numbers: id 1 shows room frame 0.
            room.render(static_cast<int>(d.FrameID()) - 1, roomDepth.data(), nullptr, nullptr);
            // Pixel (5, 3) of the half-size map is compared with column 10 of row 6 in the full
            // one, index 6 * kWidth + 10. An averaged or interpolated value would count as a
            // mismatch at depth edges.
            int mismatches = 0;
            for (int y = 0; y < 240; ++y)
                for (int x = 0; x < 320; ++x) mismatches += d(x, y) != roomDepth[2 * y * scene::kWidth + 2 * x];
            EXPECT_EQ(mismatches, 0);
        }
    }

    // Refused settings say what they refused.
    const XnMapOutputMode refused[] = {{1280, 1024, 30}, {640, 480, 25}, {160, 120, 30}};
    for (const XnMapOutputMode& mode : refused) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(depth.SetMapOutputMode(mode), XN_STATUS_BAD_PARAM);
        const std::string said = ::testing::internal::GetCapturedStderr();
        // Builds for example "640x480 at 25 fps". Stderr is captured anew for each mode, so the
        // message for an earlier one cannot satisfy this search.
        const std::string named = std::to_string(mode.nXRes) + "x" + std::to_string(mode.nYRes) + " at " +
                                  std::to_string(mode.nFPS) + " fps";
        EXPECT_NE(said.find(named), std::string::npos) << said;
    }
    ::testing::internal::CaptureStderr();
    const XnMapOutputMode fastImage{640, 480, 60};
    // The depth node accepted this same size and rate above; the image node has no 60 fps mode.
    EXPECT_EQ(image.SetMapOutputMode(fastImage), XN_STATUS_BAD_PARAM);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("image mode 640x480 at 60 fps"), std::string::npos);
    XnMapOutputMode now{};
    ASSERT_EQ(depth.GetMapOutputMode(now), XN_STATUS_OK);
    // The refused calls must leave the mode set by the last case untouched.
    EXPECT_EQ(now.nXRes, 640u);
    EXPECT_EQ(now.nFPS, 30u);
}

// Grey and YUV422 come from the same RGB frame.
TEST_F(ThirdPartyUse, ImageFormatsCarryTheSamePicture) {
    openCamera();
    const scene::VirtualRoom room;
    std::vector<uint8_t> rgb(scene::kWidth * scene::kHeight * 3);
    struct Case {
        XnPixelFormat format;
        XnUInt32 bytesPerPixel;
    };
    for (const Case& c : {Case{XN_PIXEL_FORMAT_GRAYSCALE_8_BIT, 1}, Case{XN_PIXEL_FORMAT_YUV422, 2},
                          Case{XN_PIXEL_FORMAT_RGB24, 3}}) {
        SCOPED_TRACE(c.format);
        ASSERT_EQ(image.SetPixelFormat(c.format), XN_STATUS_OK);
        ASSERT_EQ(context.WaitOneUpdateAll(image), XN_STATUS_OK);
        ASSERT_EQ(context.WaitOneUpdateAll(image), XN_STATUS_OK);
        xn::ImageMetaData m;
        image.GetMetaData(m);
        EXPECT_EQ(m.PixelFormat(), c.format);
        EXPECT_EQ(m.BytesPerPixel(), c.bytesPerPixel);
        ASSERT_EQ(m.DataSize(), 640u * 480u * c.bytesPerPixel);
        // Renders the room frame the picture was made from, as RGB, to serve as reference for all
        // three formats.
        room.render(static_cast<int>(m.FrameID()) - 1, nullptr, rgb.data(), nullptr);
        int far = 0;
        // Samples every seventh pixel. As 7 is odd, i alternates between even and odd, so both
        // pixels of a YUV422 pair get checked.
        for (int i = 0; i < 640 * 480; i += 7) {
            const uint8_t* p = &rgb[3 * i];
            // The weights add up to 1000, so white stays 255; (10, 20, 30) gives 18150 / 1000 =
            // 18.
            const int luma = (299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000;
            // Brings each format to one brightness value. Grey has it directly, YUV422 stores it
            // in the second byte of each pixel (pixel 3: byte 7), and RGB24 goes through the same
            // weighting as the reference.
            const int got = c.format == XN_PIXEL_FORMAT_GRAYSCALE_8_BIT ? m.Data()[i]
                            : c.format == XN_PIXEL_FORMAT_YUV422    ? m.Data()[2 * i + 1]
                                                                    : (299 * m.Data()[3 * i] + 587 * m.Data()[3 * i + 1] +
                                                                       114 * m.Data()[3 * i + 2]) / 1000;
            // Allows two levels of rounding difference, and counts the outliers so that a wrong
            // format gives one failure instead of thousands.
            far += std::abs(got - luma) > 2;
        }
        EXPECT_EQ(far, 0);
    }
    ::testing::internal::CaptureStderr();
    EXPECT_NE(image.SetPixelFormat(XN_PIXEL_FORMAT_GRAYSCALE_16_BIT), XN_STATUS_OK);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Grayscale16"), std::string::npos);
}

// Depth and colour share viewpoint and clock: both capabilities hold for the pair and for
// nothing else.
TEST_F(ThirdPartyUse, ViewpointAndFrameSyncOfThePair) {
    openCamera();
    for (xn::Generator* node : std::vector<xn::Generator*>{&depth, &image}) {
        EXPECT_TRUE(node->IsCapabilitySupported(XN_CAPABILITY_ALTERNATIVE_VIEW_POINT));
        EXPECT_TRUE(node->IsCapabilitySupported(XN_CAPABILITY_FRAME_SYNC));
        EXPECT_FALSE(node->IsCapabilitySupported(XN_CAPABILITY_CROPPING));
    }
    EXPECT_TRUE(depth.GetAlternativeViewPointCap().IsViewPointSupported(image));
    ASSERT_EQ(depth.GetAlternativeViewPointCap().SetViewPoint(image), XN_STATUS_OK);
    EXPECT_TRUE(depth.GetAlternativeViewPointCap().IsViewPointAs(image));
    // A node is not offered as a viewpoint for itself.
    EXPECT_FALSE(depth.GetAlternativeViewPointCap().IsViewPointSupported(depth));

    // Sync is off until asked for, although the pair is able to do it.
    EXPECT_FALSE(depth.GetFrameSyncCap().IsFrameSyncedWith(image));
    EXPECT_TRUE(depth.GetFrameSyncCap().CanFrameSyncWith(image));
    ASSERT_EQ(depth.GetFrameSyncCap().FrameSyncWith(image), XN_STATUS_OK);
    EXPECT_TRUE(depth.GetFrameSyncCap().IsFrameSyncedWith(image));
    // Sync was requested on the depth node only; the image node must report it too. Stopping it
    // below is checked from the image side in the same way.
    EXPECT_TRUE(image.GetFrameSyncCap().IsFrameSyncedWith(depth));
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(context.WaitAndUpdateAll(), XN_STATUS_OK);
        EXPECT_EQ(depth.GetFrameID(), image.GetFrameID());
        EXPECT_EQ(depth.GetTimestamp(), image.GetTimestamp());
    }
    // Not at different rates.
    ::testing::internal::CaptureStderr();
    const XnMapOutputMode fast{640, 480, 60};
    // The image node stays at 30 fps, so a 60 fps depth node could not keep in step. The identical
    // call succeeds further down, once the sync has been stopped, which shows that the sync was
    // the reason for the refusal.
    EXPECT_NE(depth.SetMapOutputMode(fast), XN_STATUS_OK);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("frame sync"), std::string::npos);
    ASSERT_EQ(depth.GetFrameSyncCap().StopFrameSyncWith(image), XN_STATUS_OK);
    EXPECT_FALSE(image.GetFrameSyncCap().IsFrameSyncedWith(depth));
    ASSERT_EQ(depth.SetMapOutputMode(fast), XN_STATUS_OK);
    // Depth now runs at 60 fps and image at 30, so the pair that could sync before no longer can.
    EXPECT_FALSE(depth.GetFrameSyncCap().CanFrameSyncWith(image));

    // A node of another module (OpenNI's mock) shares neither.
    xn::MockImageGenerator other;
    // Created in the same context, so only its origin sets it apart from the camera's own image
    // node.
    ASSERT_EQ(other.Create(context, "OtherImage"), XN_STATUS_OK);
    EXPECT_FALSE(depth.GetAlternativeViewPointCap().IsViewPointSupported(other));
    EXPECT_FALSE(depth.GetFrameSyncCap().CanFrameSyncWith(other));
    ::testing::internal::CaptureStderr();
    EXPECT_NE(depth.GetAlternativeViewPointCap().SetViewPoint(other), XN_STATUS_OK);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("OtherImage is not a node of the virtual camera"),
              std::string::npos);
    other.Release();
}

// After a pause, timestamps carry on from the clock's time, not from where they stopped.
TEST_F(ThirdPartyUse, TimestampsFollowTheClockAcrossARestart) {
    openCamera();
    ASSERT_EQ(context.WaitOneUpdateAll(depth), XN_STATUS_OK);
    const XnUInt64 before = depth.GetTimestamp();
    const XnUInt32 frameBefore = depth.GetFrameID();
    ASSERT_EQ(context.StopGeneratingAll(), XN_STATUS_OK);
    const auto pause = std::chrono::milliseconds(800);
    std::this_thread::sleep_for(pause);
    ASSERT_EQ(context.StartGeneratingAll(), XN_STATUS_OK);
    ASSERT_EQ(context.WaitOneUpdateAll(depth), XN_STATUS_OK);
    EXPECT_GT(depth.GetFrameID(), frameBefore);
    // Timestamps are in microseconds: the 800 ms pause must show up as at least 800000. A clock
    // that stood still meanwhile would move on by only about one frame, some 33333.
    EXPECT_GE(depth.GetTimestamp() - before, static_cast<XnUInt64>(std::chrono::microseconds(pause).count()));
    EXPECT_EQ(depth.GetTimestamp(), image.GetTimestamp());

    // At 60 fps, frames 1/60 s apart (a tick the machine was too busy for is skipped).
    const XnMapOutputMode fast{640, 480, 60};
    ASSERT_EQ(depth.SetMapOutputMode(fast), XN_STATUS_OK);
    ASSERT_EQ(image.StopGenerating(), XN_STATUS_OK);
    // Takes one frame after the mode change before the first timestamp is noted as the base for
    // the gaps.
    ASSERT_EQ(context.WaitOneUpdateAll(depth), XN_STATUS_OK);
    // Starts at the largest value, so the first gap measured replaces it.
    XnUInt64 shortest = ~0ull, last = depth.GetTimestamp();
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(context.WaitOneUpdateAll(depth), XN_STATUS_OK);
        // A skipped tick makes a gap of about 33333 us instead of 16667; the minimum over 20 gaps
        // ignores such outliers.
        shortest = std::min(shortest, depth.GetTimestamp() - last);
        last = depth.GetTimestamp();
    }
    // 1e6 / 60 is 16666.67, so with whole microseconds both 16666 and 16667 pass.
    EXPECT_NEAR(static_cast<double>(shortest), 1e6 / 60, 1.0);
}

}  // namespace
