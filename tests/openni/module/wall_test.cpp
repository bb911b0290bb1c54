// Several OpenNI contexts in one process, each with the virtual camera's nodes (and a user
// node), as the scene runs one camera wrapper per camera: each context's nodes pair only with
// each other, and run at their own rate and mirror. And the wall: the contexts' virtual cameras
// told their view show their part of one room, from the same moment.
#include <XnCppWrapper.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "VirtualRoom.h"

namespace {

constexpr int kPixels = scene::kWidth * scene::kHeight;

struct UserEvents {
    std::atomic<int> newUsers{0};
    std::thread::id waiter;              // the thread that waits on this context
    std::atomic<bool> elsewhere{false};  // an event came on another thread
};

void XN_CALLBACK_TYPE onNewUser(xn::UserGenerator&, XnUserID, void* cookie) {
    auto* events = static_cast<UserEvents*>(cookie);
    ++events->newUsers;
    if (std::this_thread::get_id() != events->waiter) events->elsewhere = true;
}
void XN_CALLBACK_TYPE onLostUser(xn::UserGenerator&, XnUserID, void*) {}

// One camera's context opened from the scene's configuration: depth, colour and users, mirrored.
struct Camera {
    void open() {
        xn::EnumerationErrors errors;
        const XnStatus status = context.InitFromXmlFile(PROJECT_DATA_DIR "/SamplesConfig.xml", script, &errors);
        ASSERT_EQ(status, XN_STATUS_OK) << xnGetStatusString(status);
        ASSERT_EQ(context.FindExistingNode(XN_NODE_TYPE_DEPTH, depth), XN_STATUS_OK);
        ASSERT_EQ(context.FindExistingNode(XN_NODE_TYPE_IMAGE, image), XN_STATUS_OK);
        ASSERT_EQ(context.FindExistingNode(XN_NODE_TYPE_USER, user), XN_STATUS_OK);
        ASSERT_STREQ(depth.GetInfo().GetDescription().strVendor, "Snowscene");
    }
    ~Camera() { context.Release(); }

    // What its capture thread saw.
    int frames = 0;
    int labelsOfOtherFrames = 0;  // user maps not computed from this context's depth frame
    XnUInt32 fps = 0;
    int mostUsers = 0;
    UserEvents events;

    // Waits like a capture thread until users came and `wanted` frames passed (at most 20 s of
    // frames at the depth's rate).
    void capture(int wanted) {
        events.waiter = std::this_thread::get_id();
        XnCallbackHandle callbacks = nullptr;
        user.RegisterUserCallbacks(onNewUser, onLostUser, &events, callbacks);
        xn::DepthMetaData depthMeta;
        xn::SceneMetaData labels;
        for (int wait = 0; wait < 20 * 60 && (frames < wanted || mostUsers == 0); ++wait) {
            if (context.WaitOneUpdateAll(depth) != XN_STATUS_OK) continue;
            depth.GetMetaData(depthMeta);
            user.GetUserPixels(0, labels);
            ++frames;
            fps = depthMeta.FPS();
            labelsOfOtherFrames += labels.FrameID() != depthMeta.FrameID();
            mostUsers = std::max<int>(mostUsers, user.GetNumberOfUsers());
        }
        user.UnregisterUserCallbacks(callbacks);
    }

    xn::Context context;
    xn::ScriptNode script;
    xn::DepthGenerator depth;
    xn::ImageGenerator image;
    xn::UserGenerator user;
};

// Names repeat from one context to the next ("Depth1" in both), yet viewpoint and frame sync
// pair a node only with the other stream of its own context.
TEST(TwoContexts, NodesPairOnlyWithinTheirOwnContext) {
    Camera a, b;
    a.open();
    b.open();
    EXPECT_STREQ(a.depth.GetName(), b.depth.GetName());
    EXPECT_STREQ(a.image.GetName(), b.image.GetName());

    EXPECT_TRUE(a.depth.GetAlternativeViewPointCap().IsViewPointSupported(a.image));
    EXPECT_TRUE(a.depth.GetAlternativeViewPointCap().IsViewPointAs(a.image));
    EXPECT_FALSE(a.depth.GetAlternativeViewPointCap().IsViewPointSupported(b.image));
    EXPECT_FALSE(b.image.GetAlternativeViewPointCap().IsViewPointAs(a.depth));
    EXPECT_NE(a.depth.GetAlternativeViewPointCap().SetViewPoint(b.image), XN_STATUS_OK);

    EXPECT_FALSE(a.depth.GetFrameSyncCap().CanFrameSyncWith(b.image));
    EXPECT_NE(a.depth.GetFrameSyncCap().FrameSyncWith(b.image), XN_STATUS_OK);
    ASSERT_EQ(a.depth.GetFrameSyncCap().FrameSyncWith(a.image), XN_STATUS_OK);
    EXPECT_TRUE(a.image.GetFrameSyncCap().IsFrameSyncedWith(a.depth));
    EXPECT_FALSE(b.depth.GetFrameSyncCap().IsFrameSyncedWith(b.image));
    EXPECT_FALSE(b.image.GetFrameSyncCap().IsFrameSyncedWith(a.depth));
    // The other context gone, this one's pairing stands.
    b.context.Release();
    EXPECT_TRUE(a.depth.GetFrameSyncCap().IsFrameSyncedWith(a.image));
    EXPECT_TRUE(a.depth.GetAlternativeViewPointCap().IsViewPointAs(a.image));
}

// Two capture threads, one per context: one at 30 fps mirrored, the other at 60 unmirrored.
// Both get frames at their own rate, user maps of their own depth frames and users, with the
// user events on their own thread; at one frame id the mirrored picture is the other flipped.
TEST(TwoContexts, EachRunsOnItsOwnThreadAtItsOwnRateAndMirror) {
    Camera a, b;
    a.open();
    b.open();
    ASSERT_EQ(b.depth.SetMapOutputMode(XnMapOutputMode{640, 480, 60}), XN_STATUS_OK);
    ASSERT_EQ(b.depth.GetMirrorCap().SetMirror(false), XN_STATUS_OK);
    ASSERT_EQ(b.image.GetMirrorCap().SetMirror(false), XN_STATUS_OK);
    EXPECT_TRUE(a.depth.GetMirrorCap().IsMirrored());

    std::thread first([&] { a.capture(60); });
    std::thread second([&] { b.capture(120); });
    first.join();
    second.join();
    for (Camera* camera : {&a, &b}) {
        const char* which = camera == &a ? "first" : "second";
        EXPECT_GE(camera->frames, camera == &a ? 60 : 120) << which;
        EXPECT_EQ(camera->labelsOfOtherFrames, 0) << which;
        EXPECT_GT(camera->mostUsers, 0) << which;
        EXPECT_GT(camera->events.newUsers.load(), 0) << which;
        EXPECT_FALSE(camera->events.elsewhere) << which;
    }
    EXPECT_EQ(a.fps, 30u);
    EXPECT_EQ(b.fps, 60u);

    // The same tick in both, both at 30 fps again so that every tick is both contexts' (a slow
    // machine skips ticks, and at 60 fps the second context's waits may step over the first's).
    // A new mode empties the map until the next frame: compare frames taken after it only.
    ASSERT_EQ(b.depth.SetMapOutputMode(XnMapOutputMode{640, 480, 30}), XN_STATUS_OK);
    ASSERT_EQ(b.context.WaitOneUpdateAll(b.depth), XN_STATUS_OK);
    const XnUInt32 afterChange = b.depth.GetFrameID();
    bool compared = false;
    for (int attempt = 0; attempt < 60 && !compared; ++attempt) {
        ASSERT_EQ(a.context.WaitOneUpdateAll(a.depth), XN_STATUS_OK);
        const XnUInt32 id = a.depth.GetFrameID();
        if (id < afterChange) continue;
        while (b.depth.GetFrameID() < id) ASSERT_EQ(b.context.WaitOneUpdateAll(b.depth), XN_STATUS_OK);
        if (b.depth.GetFrameID() != id) continue;
        compared = true;
        const XnDepthPixel* mirrored = a.depth.GetDepthMap();
        const XnDepthPixel* plain = b.depth.GetDepthMap();
        int mismatches = 0;
        for (int y = 0; y < scene::kHeight; ++y) {
            for (int x = 0; x < scene::kWidth; ++x) {
                mismatches += mirrored[y * scene::kWidth + x] != plain[y * scene::kWidth + scene::kWidth - 1 - x];
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
    EXPECT_TRUE(compared);
}

// A virtual camera made by hand in its own context, told its view before it starts.
struct WallCamera {
    explicit WallCamera(int view) {
        EXPECT_EQ(context.Init(), XN_STATUS_OK);
        xn::Query ours;
        ours.SetVendor("Snowscene");
        EXPECT_EQ(depth.Create(context, &ours), XN_STATUS_OK);
        EXPECT_EQ(image.Create(context, &ours), XN_STATUS_OK);
        for (xn::MapGenerator* node :
             {static_cast<xn::MapGenerator*>(&depth), static_cast<xn::MapGenerator*>(&image)}) {
            EXPECT_EQ(node->SetIntProperty("WallViews", 2), XN_STATUS_OK);
            EXPECT_EQ(node->SetIntProperty("WallView", view), XN_STATUS_OK);
        }
    }
    ~WallCamera() { context.Release(); }
    xn::Context context;
    xn::DepthGenerator depth;
    xn::ImageGenerator image;
};

// Each context shows its own view, depth and colour alike, exactly as the room renders it; the
// same frame id in both is the same moment of the one room.
TEST(VirtualWall, EachContextShowsItsViewOfOneRoomAtTheSameMoment) {
    WallCamera left(0), right(1);
    ASSERT_EQ(left.context.StartGeneratingAll(), XN_STATUS_OK);
    ASSERT_EQ(right.context.StartGeneratingAll(), XN_STATUS_OK);
    XnUInt64 view = 9;
    ASSERT_EQ(right.image.GetIntProperty("WallView", view), XN_STATUS_OK);
    EXPECT_EQ(view, 1u);

    std::vector<uint16_t> depth(kPixels);
    std::vector<uint8_t> rgb(kPixels * 3);
    int compared = 0;
    for (int round = 0; round < 20 && compared < 3; ++round) {
        ASSERT_EQ(left.context.WaitAndUpdateAll(), XN_STATUS_OK);
        const XnUInt32 id = left.depth.GetFrameID();
        ASSERT_EQ(left.image.GetFrameID(), id);
        while (right.depth.GetFrameID() < id) ASSERT_EQ(right.context.WaitAndUpdateAll(), XN_STATUS_OK);
        if (right.depth.GetFrameID() != id) continue;
        ++compared;
        EXPECT_EQ(right.depth.GetTimestamp(), left.depth.GetTimestamp());
        int sameAsLeft = 0;
        for (int i = 0; i < kPixels; ++i) sameAsLeft += right.depth.GetDepthMap()[i] == left.depth.GetDepthMap()[i];
        EXPECT_LT(sameAsLeft, kPixels / 2);
        for (WallCamera* camera : {&left, &right}) {
            const int index = camera == &left ? 0 : 1;
            // Node frame N is the room's frame N - 1 (the clock renders every tick here).
            scene::VirtualRoom(1, scene::Script::People, {index, 2})
                .render(static_cast<int>(id) - 1, depth.data(), rgb.data(), nullptr);
            EXPECT_EQ(std::memcmp(camera->depth.GetDepthMap(), depth.data(), depth.size() * 2), 0) << index;
            if (camera->image.GetFrameID() == id) {
                EXPECT_EQ(std::memcmp(camera->image.GetImageMap(), rgb.data(), rgb.size()), 0) << index;
            }
        }
    }
    EXPECT_EQ(compared, 3);
}

// Which view is refused: beyond the wall, a wall too wide, and any change once generating.
TEST(VirtualWall, ViewsOutsideTheWallAndChangesWhileGeneratingAreRefused) {
    WallCamera camera(1);
    struct Case {
        const char* property;
        XnUInt64 value;
    };
    for (const Case& bad : {Case{"WallView", 2}, Case{"WallViews", 0}, Case{"WallViews", 4}}) {
        EXPECT_NE(camera.depth.SetIntProperty(bad.property, bad.value), XN_STATUS_OK) << bad.property << bad.value;
    }
    XnUInt64 value = 0;
    ASSERT_EQ(camera.depth.GetIntProperty("WallViews", value), XN_STATUS_OK);
    EXPECT_EQ(value, 2u);
    ASSERT_EQ(camera.depth.GetIntProperty("WallView", value), XN_STATUS_OK);
    EXPECT_EQ(value, 1u);
    EXPECT_NE(camera.depth.SetIntProperty("Other", 1), XN_STATUS_OK);
    ASSERT_EQ(camera.context.StartGeneratingAll(), XN_STATUS_OK);
    EXPECT_NE(camera.depth.SetIntProperty("WallView", 0), XN_STATUS_OK);
    ASSERT_EQ(camera.depth.GetIntProperty("WallView", value), XN_STATUS_OK);
    EXPECT_EQ(value, 1u);
}

}  // namespace
