#include <XnCppWrapper.h>
#include <XnPropNames.h>
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "VirtualRoom.h"

namespace {

constexpr int kPixels = scene::kWidth * scene::kHeight;

int threadCount() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
        closedir(dir);
    }
    return count;
}

struct EventLog {
    struct Entry {
        bool isNew;
        XnUserID id;
        XnUInt32 depthFrame;  // depth frame the node had when the event came
        std::thread::id thread;
    };
    std::vector<Entry> entries;
    xn::DepthGenerator* depth = nullptr;

    int count(bool isNew) const {
        int n = 0;
        for (const Entry& e : entries) n += e.isNew == isNew;
        return n;
    }
};

void XN_CALLBACK_TYPE onNewUser(xn::UserGenerator&, XnUserID id, void* cookie) {
    auto* log = static_cast<EventLog*>(cookie);
    log->entries.push_back({true, id, log->depth->GetFrameID(), std::this_thread::get_id()});
}

void XN_CALLBACK_TYPE onLostUser(xn::UserGenerator&, XnUserID id, void* cookie) {
    auto* log = static_cast<EventLog*>(cookie);
    log->entries.push_back({false, id, log->depth->GetFrameID(), std::this_thread::get_id()});
}

}  // namespace

// The default configuration without a camera: our three nodes, and the wait hands out label
// maps of the frame it waited for. Shutting down leaves no thread behind.
TEST(UserNodeOnVirtualCamera, ConfigurationFindsThreeNodesAndShutdownStopsEverything) {
    // ThreadSanitizer's runtime starts a helper thread with the process's first thread: have it
    // running before counting.
    std::thread([] {}).join();
    const int threadsBefore = threadCount();
    {
        xn::Context context;
        xn::EnumerationErrors errors;
        xn::ScriptNode script;
        const XnStatus status = context.InitFromXmlFile(PROJECT_DATA_DIR "/SamplesConfig.xml", script, &errors);
        ASSERT_EQ(status, XN_STATUS_OK) << xnGetStatusString(status);
        xn::DepthGenerator depth;
        xn::ImageGenerator image;
        xn::UserGenerator user;
        ASSERT_EQ(context.FindExistingNode(XN_NODE_TYPE_DEPTH, depth), XN_STATUS_OK);
        ASSERT_EQ(context.FindExistingNode(XN_NODE_TYPE_IMAGE, image), XN_STATUS_OK);
        ASSERT_EQ(context.FindExistingNode(XN_NODE_TYPE_USER, user), XN_STATUS_OK);
        EXPECT_STREQ(user.GetInfo().GetDescription().strVendor, "Snowscene");

        for (int i = 0; i < 5; ++i) {
            ASSERT_EQ(context.WaitOneUpdateAll(depth), XN_STATUS_OK);
            xn::SceneMetaData scene;
            ASSERT_EQ(user.GetUserPixels(0, scene), XN_STATUS_OK);
            EXPECT_NE(scene.FrameID(), 0u);
            EXPECT_EQ(scene.FrameID(), depth.GetFrameID());
            EXPECT_EQ(scene.Timestamp(), depth.GetTimestamp());
            EXPECT_EQ(scene.XRes(), 640u);
            EXPECT_EQ(scene.YRes(), 480u);
            EXPECT_EQ(scene.FullXRes(), 640u);
            EXPECT_EQ(scene.FullYRes(), 480u);
            EXPECT_EQ(scene.XOffset(), 0u);
            EXPECT_EQ(scene.PixelFormat(), XN_PIXEL_FORMAT_GRAYSCALE_16_BIT);
            EXPECT_EQ(scene.FPS(), 30u);
            EXPECT_EQ(scene.DataSize(), 640u * 480u * 2u);
            EXPECT_TRUE(scene.IsDataNew());
            ASSERT_NE(scene.Data(), nullptr);
        }
        script.Release();
        depth.Release();
        image.Release();
        user.Release();
        context.Shutdown();
    }
    EXPECT_EQ(threadCount(), threadsBefore);
}

// The virtual camera's mirror is switched off and on again while the user node tracks the empty
// room: the furniture, mirrored, is no user.
TEST(UserNodeOnVirtualCamera, MirrorChangeOnTheDepthNodeLeavesNoPhantoms) {
    ASSERT_EQ(setenv("SNOWSCENE_VIRTUAL_SCRIPT", "empty", 1), 0);
    xn::Context context;
    xn::ScriptNode script;
    const XnStatus status = context.InitFromXmlFile(PROJECT_DATA_DIR "/SamplesConfig.xml", script, nullptr);
    unsetenv("SNOWSCENE_VIRTUAL_SCRIPT");
    ASSERT_EQ(status, XN_STATUS_OK) << xnGetStatusString(status);
    xn::DepthGenerator depth;
    xn::UserGenerator user;
    ASSERT_EQ(context.FindExistingNode(XN_NODE_TYPE_DEPTH, depth), XN_STATUS_OK);
    ASSERT_EQ(context.FindExistingNode(XN_NODE_TYPE_USER, user), XN_STATUS_OK);
    EventLog log;
    log.depth = &depth;
    XnCallbackHandle handle;
    ASSERT_EQ(user.RegisterUserCallbacks(onNewUser, onLostUser, &log, handle), XN_STATUS_OK);
    auto frames = [&](int count) {
        for (int i = 0; i < count; ++i) ASSERT_EQ(context.WaitOneUpdateAll(user), XN_STATUS_OK);
    };
    frames(30);
    const bool mirrored = depth.GetMirrorCap().IsMirrored();
    ASSERT_EQ(depth.GetMirrorCap().SetMirror(!mirrored), XN_STATUS_OK);
    frames(45);
    EXPECT_EQ(log.count(true), 0);
    EXPECT_EQ(user.GetNumberOfUsers(), 0);
    ASSERT_EQ(depth.GetMirrorCap().SetMirror(mirrored), XN_STATUS_OK);
    frames(30);
    EXPECT_EQ(log.count(true), 0);
    script.Release();
    depth.Release();
    user.Release();
    context.Shutdown();
}

// Frames of the virtual room fed through OpenNI's mock depth node, with our user node on top.
class UserNodeOnMockDepth : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(context.Init(), XN_STATUS_OK);
        ASSERT_EQ(depthMock.Create(context, "RoomDepth"), XN_STATUS_OK);
        XnMapOutputMode mode{640, 480, 30};
        ASSERT_EQ(depthMock.SetMapOutputMode(mode), XN_STATUS_OK);
        XnFieldOfView fov{scene::VirtualRoom::horizontalFov(), scene::VirtualRoom::verticalFov()};
        ASSERT_EQ(depthMock.SetGeneralProperty(XN_PROP_FIELD_OF_VIEW, sizeof fov, &fov), XN_STATUS_OK);
        depth = depthMock;
        createUserNodeOnMock();
        log.depth = &depth;
        XnCallbackHandle handle;
        ASSERT_EQ(user.RegisterUserCallbacks(onNewUser, onLostUser, &log, handle), XN_STATUS_OK);
        ASSERT_EQ(context.StartGeneratingAll(), XN_STATUS_OK);
    }

    // Picks the user tree whose needed depth node is our mock (not a new virtual camera).
    void createUserNodeOnMock() {
        xn::NodeInfoList trees;
        ASSERT_EQ(context.EnumerateProductionTrees(XN_NODE_TYPE_USER, nullptr, trees), XN_STATUS_OK);
        for (xn::NodeInfoList::Iterator it = trees.Begin(); it != trees.End(); ++it) {
            xn::NodeInfo tree = *it;
            xn::NodeInfoList& needed = tree.GetNeededNodes();
            if (needed.Begin() == needed.End()) continue;
            if (std::strcmp((*needed.Begin()).GetInstanceName(), "RoomDepth") != 0) continue;
            if (std::strcmp(tree.GetDescription().strVendor, "Snowscene") != 0) continue;
            ASSERT_EQ(context.CreateProductionTree(tree, user), XN_STATUS_OK);
            return;
        }
        FAIL() << "no user tree on the mock depth node";
    }

    void TearDown() override {
        user.Release();
        depth.Release();
        depthMock.Release();
        context.Shutdown();
    }

    // Feeds one rendered frame of the room and waits for the user node to update.
    void feed(int roomFrame) {
        room.render(roomFrame, frame.data(), nullptr, truth.data());
        ++frameId;
        ASSERT_EQ(depthMock.SetData(frameId, frameId * 33333ull, kPixels * sizeof(XnDepthPixel), frame.data()),
                  XN_STATUS_OK);
        ASSERT_EQ(context.WaitOneUpdateAll(user), XN_STATUS_OK);
    }

    xn::Context context;
    xn::MockDepthGenerator depthMock;
    xn::DepthGenerator depth;
    xn::UserGenerator user;
    EventLog log;
    scene::VirtualRoom room{1, scene::Script::People};
    std::vector<XnDepthPixel> frame = std::vector<XnDepthPixel>(kPixels);
    std::vector<uint8_t> truth = std::vector<uint8_t>(kPixels);
    XnUInt32 frameId = 0;
};

// Someone walks in, is reported inside the wait on the waiting thread, carries the frame id of
// the depth frame in the label map, has a centre of mass inside their outline; after leaving the
// picture they are reported lost within about a second.
TEST_F(UserNodeOnMockDepth, PersonEntersAndLeaves) {
    // Find the loop's first stay of person 1: first wholly visible frame and the frame they are gone.
    int firstFull = -1, gone = -1;
    for (int f = 0; f < room.loopFrames() && gone < 0; ++f) {
        for (const auto& view : room.people(f)) {
            if (view.person != 1) continue;
            if (view.whollyVisible && firstFull < 0) firstFull = f;
            if (!view.present && firstFull >= 0) gone = f;
        }
    }
    ASSERT_GT(firstFull, 0);
    ASSERT_GT(gone, firstFull);

    // An empty room first, so the background is known; then person 1's entry.
    for (int f = 0; f < 20; ++f) feed(0);
    ASSERT_TRUE(log.entries.empty());
    for (int f = std::max(1, firstFull - 40); f <= firstFull + 3; ++f) feed(f);
    ASSERT_EQ(log.count(true), 1);
    EXPECT_EQ(log.entries[0].id, 1u);
    EXPECT_EQ(log.entries[0].thread, std::this_thread::get_id());
    EXPECT_EQ(user.GetNumberOfUsers(), 1);

    xn::SceneMetaData scene;
    ASSERT_EQ(user.GetUserPixels(0, scene), XN_STATUS_OK);
    EXPECT_EQ(scene.FrameID(), frameId);
    EXPECT_EQ(scene.FrameID(), depth.GetFrameID());
    int overlap = 0, personPixels = 0;
    for (int i = 0; i < kPixels; ++i) {
        personPixels += truth[i] == 1;
        overlap += truth[i] == 1 && scene.Data()[i] == 1;
    }
    EXPECT_GT(overlap, personPixels * 9 / 10);

    XnPoint3D com;
    ASSERT_EQ(user.GetCoM(1, com), XN_STATUS_OK);
    XnPoint3D projected;
    ASSERT_EQ(depth.ConvertRealWorldToProjective(1, &com, &projected), XN_STATUS_OK);
    const int x = static_cast<int>(projected.X + 0.5f), y = static_cast<int>(projected.Y + 0.5f);
    ASSERT_TRUE(x >= 0 && x < 640 && y >= 0 && y < 480) << x << ", " << y;
    EXPECT_EQ(truth[y * 640 + x], 1) << "centre of mass at " << x << ", " << y;
    EXPECT_EQ(user.GetCoM(7, com), XN_STATUS_NO_SUCH_USER);

    // Only user 1's pixels when asked for user 1.
    xn::SceneMetaData one;
    ASSERT_EQ(user.GetUserPixels(1, one), XN_STATUS_OK);
    for (int i = 0; i < kPixels; ++i) ASSERT_TRUE(one.Data()[i] == 0 || one.Data()[i] == 1);

    // Walking off (someone else may be in the room by now): user 1 is lost within about a
    // second (30 frames) of being gone, and not before.
    XnUInt32 goneFrameId = 0;
    for (int f = gone - 10; f < gone + 50; ++f) {
        feed(f);
        if (f == gone) goneFrameId = frameId;
    }
    const EventLog::Entry* lost = nullptr;
    for (const EventLog::Entry& e : log.entries)
        if (!e.isNew && e.id == 1) lost = &e;
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(lost->thread, std::this_thread::get_id());
    EXPECT_GE(lost->depthFrame, goneFrameId);
    EXPECT_LE(lost->depthFrame, goneFrameId + 40);
}

TEST_F(UserNodeOnMockDepth, WaitTimesOutWithoutData) {
    // No frame ever comes: the wait gives up instead of hanging.
    EXPECT_EQ(context.WaitOneUpdateAll(user), XN_STATUS_WAIT_DATA_TIMEOUT);
    xn::SceneMetaData scene;
    ASSERT_EQ(user.GetUserPixels(0, scene), XN_STATUS_OK);
    EXPECT_EQ(scene.FrameID(), 0u);
    EXPECT_EQ(scene.XRes(), 640u);
    ASSERT_NE(scene.Data(), nullptr);
    for (int i = 0; i < kPixels; ++i) ASSERT_EQ(scene.Data()[i], 0);
}

namespace {

// The first frame of the loop in which the person is wholly visible.
int firstWhollyVisible(const scene::VirtualRoom& room, int person) {
    for (int f = 0; f < room.loopFrames(); ++f) {
        for (const auto& view : room.people(f)) {
            if (view.person == person && view.whollyVisible) return f;
        }
    }
    return -1;
}

struct ExitLog {
    std::vector<std::pair<char, XnUserID>> events;  // 'x' exit, 'r' re-enter
};

void XN_CALLBACK_TYPE onExit(xn::UserGenerator&, XnUserID id, void* cookie) {
    static_cast<ExitLog*>(cookie)->events.push_back({'x', id});
}

void XN_CALLBACK_TYPE onReEnter(xn::UserGenerator&, XnUserID id, void* cookie) {
    static_cast<ExitLog*>(cookie)->events.push_back({'r', id});
}

}  // namespace

// Someone no longer seen anywhere exits (and is not lost yet); seen again, they re-enter with
// their id. Unregistered handlers hear nothing more.
TEST_F(UserNodeOnMockDepth, UserExitsAndReEnters) {
    const int entered = firstWhollyVisible(room, 1);
    ASSERT_GT(entered, 0);
    ExitLog exits;
    XnCallbackHandle exitHandle = nullptr, reEnterHandle = nullptr;
    ASSERT_EQ(user.RegisterToUserExit(onExit, &exits, exitHandle), XN_STATUS_OK);
    ASSERT_EQ(user.RegisterToUserReEnter(onReEnter, &exits, reEnterHandle), XN_STATUS_OK);
    for (int f = 0; f < 20; ++f) feed(0);
    for (int f = std::max(1, entered - 40); f <= entered + 3; ++f) feed(f);
    ASSERT_EQ(log.count(true), 1);
    EXPECT_TRUE(exits.events.empty());

    for (int f = 0; f < 5; ++f) feed(0);  // the room without anyone
    ASSERT_EQ(exits.events, (std::vector<std::pair<char, XnUserID>>{{'x', 1}}));
    EXPECT_EQ(log.count(false), 0);
    for (int f = 0; f < 3; ++f) feed(entered + 3);
    ASSERT_EQ(exits.events, (std::vector<std::pair<char, XnUserID>>{{'x', 1}, {'r', 1}}));
    EXPECT_EQ(log.count(true), 1);

    user.UnregisterFromUserExit(exitHandle);
    user.UnregisterFromUserReEnter(reEnterHandle);
    for (int f = 0; f < 5; ++f) feed(0);
    EXPECT_EQ(exits.events.size(), 2u);
}

// The stock user programs ask for skeletons first: a plain "not supported".
TEST_F(UserNodeOnMockDepth, SkeletonAndPosesAreNotSupported) {
    EXPECT_FALSE(user.IsCapabilitySupported(XN_CAPABILITY_SKELETON));
    EXPECT_FALSE(user.IsCapabilitySupported(XN_CAPABILITY_POSE_DETECTION));
    const XnStatus status = xnRequestSkeletonCalibration(user.GetHandle(), 1, TRUE);
    EXPECT_EQ(status, static_cast<XnStatus>(XN_STATUS_INVALID_OPERATION)) << xnGetStatusString(status);
}

// The labels come at the depth node's resolution.
TEST_F(UserNodeOnMockDepth, HalfSizeDepthGivesHalfSizeLabels) {
    XnMapOutputMode mode{320, 240, 30};
    ASSERT_EQ(depthMock.SetMapOutputMode(mode), XN_STATUS_OK);
    std::vector<XnDepthPixel> half(320 * 240);
    const int entered = firstWhollyVisible(room, 1);
    const auto feedHalf = [&](int roomFrame) {
        room.render(roomFrame, frame.data(), nullptr, nullptr);
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) half[y * 320 + x] = frame[2 * y * 640 + 2 * x];
        ++frameId;
        ASSERT_EQ(depthMock.SetData(frameId, frameId * 33333ull, static_cast<XnUInt32>(half.size() * 2), half.data()),
                  XN_STATUS_OK);
        ASSERT_EQ(context.WaitOneUpdateAll(user), XN_STATUS_OK);
    };
    for (int f = 0; f < 20; ++f) feedHalf(0);
    for (int f = std::max(1, entered - 40); f <= entered + 3; ++f) feedHalf(f);
    EXPECT_EQ(log.count(true), 1);
    xn::SceneMetaData scene;
    ASSERT_EQ(user.GetUserPixels(0, scene), XN_STATUS_OK);
    EXPECT_EQ(scene.XRes(), 320u);
    EXPECT_EQ(scene.YRes(), 240u);
    EXPECT_EQ(scene.DataSize(), 320u * 240u * 2u);
    int labelled = 0;
    for (int i = 0; i < 320 * 240; ++i) labelled += scene.Data()[i] == 1;
    EXPECT_GT(labelled, 0);
}

// At 60 fps the tracker's times stay the same: someone gone is lost after about a second, that
// is after about 60 frames, not 30.
TEST_F(UserNodeOnMockDepth, LostAfterASecondAtSixtyFramesPerSecond) {
    XnMapOutputMode mode{640, 480, 60};
    ASSERT_EQ(depthMock.SetMapOutputMode(mode), XN_STATUS_OK);
    const int entered = firstWhollyVisible(room, 1);
    for (int f = 0; f < 40; ++f) feed(0);
    for (int f = std::max(1, entered - 40); f <= entered + 3; ++f) {
        feed(f);  // each pose twice, as the virtual camera shows them at 60 fps
        feed(f);
    }
    ASSERT_EQ(log.count(true), 1);
    int framesUntilLost = 0;
    while (log.count(false) == 0 && framesUntilLost < 200) {
        feed(0);
        ++framesUntilLost;
    }
    EXPECT_GE(framesUntilLost, 55);
    EXPECT_LE(framesUntilLost, 65);
}

namespace {

// A registration whose handlers record what they hear; `live` is set just before registering
// and cleared just after unregistering has returned.
struct Listener {
    xn::UserGenerator* user = nullptr;
    XnCallbackHandle handle = nullptr;
    std::atomic<bool> live{false};
    std::atomic<int> heard{0}, heardAfterUnregistering{0};
    Listener* unregistersOnNewUser = nullptr;  // another registration to drop inside the event
};

void XN_CALLBACK_TYPE listenerHeard(xn::UserGenerator&, XnUserID, void* cookie) {
    auto* l = static_cast<Listener*>(cookie);
    ++l->heard;
    if (!l->live) ++l->heardAfterUnregistering;
}

void XN_CALLBACK_TYPE listenerHeardNewUser(xn::UserGenerator& user, XnUserID id, void* cookie) {
    listenerHeard(user, id, cookie);
    auto* l = static_cast<Listener*>(cookie);
    if (Listener* other = l->unregistersOnNewUser) {
        user.UnregisterUserCallbacks(other->handle);
        other->live = false;
        l->unregistersOnNewUser = nullptr;
    }
}

}  // namespace

// A handler that drops another registration during the event: the dropped one is not called
// for it (its cookie went with the registration), the others still are.
TEST_F(UserNodeOnMockDepth, RegistrationDroppedDuringAnEventHearsNothing) {
    Listener first, second, third;
    first.unregistersOnNewUser = &second;
    for (Listener* l : {&first, &second, &third}) {
        l->live = true;
        ASSERT_EQ(user.RegisterUserCallbacks(listenerHeardNewUser, listenerHeard, l, l->handle), XN_STATUS_OK);
    }
    const int entered = firstWhollyVisible(room, 1);
    for (int f = 0; f < 20; ++f) feed(0);
    for (int f = std::max(1, entered - 40); f <= entered + 3; ++f) feed(f);
    ASSERT_EQ(log.count(true), 1);
    EXPECT_EQ(first.heard, 1);
    EXPECT_EQ(second.heard, 0);
    EXPECT_EQ(third.heard, 1);
    user.UnregisterUserCallbacks(first.handle);
    user.UnregisterUserCallbacks(third.handle);
}

// Another thread registers and unregisters new/lost and exit handlers while the waiting thread
// raises events: no handler is called once its unregistration has returned.
TEST_F(UserNodeOnMockDepth, HandlersComeAndGoWhileEventsAreRaised) {
    std::atomic<bool> done{false};
    std::vector<std::unique_ptr<Listener>> listeners;
    std::thread churn([&] {
        while (!done) {
            listeners.push_back(std::make_unique<Listener>());
            Listener& l = *listeners.back();
            l.live = true;
            XnCallbackHandle exitHandle = nullptr;
            EXPECT_EQ(user.RegisterUserCallbacks(listenerHeard, listenerHeard, &l, l.handle), XN_STATUS_OK);
            EXPECT_EQ(user.RegisterToUserExit(listenerHeard, &l, exitHandle), XN_STATUS_OK);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            user.UnregisterUserCallbacks(l.handle);
            user.UnregisterFromUserExit(exitHandle);
            l.live = false;
        }
    });
    // Someone enters, leaves the picture (exit) and is lost.
    const int entered = firstWhollyVisible(room, 1);
    for (int f = 0; f < 20; ++f) feed(0);
    for (int f = std::max(1, entered - 40); f <= entered + 3; ++f) feed(f);
    for (int f = 0; f < 40; ++f) feed(0);
    done = true;
    churn.join();
    EXPECT_EQ(log.count(true), 1);
    EXPECT_EQ(log.count(false), 1);
    for (const auto& l : listeners) EXPECT_EQ(l->heardAfterUnregistering, 0);
}
