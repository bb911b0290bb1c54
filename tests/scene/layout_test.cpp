// Several cameras on one wall, headless: the scene's space and each camera's share of the
// window, and what the console says of a lost or slow camera.

#include "CameraWatch.h"
#include "Homography.h"
#include "SceneLayout.h"
#include "Site.h"
#include "Wall.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(SceneLayout, OneCameraKeepsTheSceneAsBuiltSeveralShareTheWindowUnstretched) {
    EXPECT_EQ(layout::sceneWidth(1, 1920, 1080), 640);
    EXPECT_EQ(layout::sceneWidth(1, 3840, 1080), 640);
    EXPECT_EQ(layout::sceneWidth(2, 1920, 1080), 853);
    EXPECT_EQ(layout::sceneWidth(2, 3840, 1080), 1707);
    EXPECT_EQ(layout::sceneWidth(3, 1024, 768), 640);

    struct Case {
        int index, cameras, width, height;
        double left, top, right, bottom;  // window fractions
    };
    const Case cases[] = {
        {0, 1, 3840, 1080, 0, 0, 1, 1},
        // 960 x 1080 shares: 960 x 720 pictures, 180 pixels above and below.
        {0, 2, 1920, 1080, 0, 180.0 / 1080, 0.5, 900.0 / 1080},
        {1, 2, 1920, 1080, 0.5, 180.0 / 1080, 1, 900.0 / 1080},
        // 1920 x 1080 shares: 1440 x 1080 pictures, 240 pixels either side.
        {0, 2, 3840, 1080, 240.0 / 3840, 0, 1680.0 / 3840, 1},
        {1, 2, 3840, 1080, 2160.0 / 3840, 0, 3600.0 / 3840, 1},
    };
    for (const Case& c : cases) {
        const site::Quad q = layout::shareCorners(c.index, c.cameras, c.width, c.height);
        const std::string label = std::to_string(c.index) + " of " + std::to_string(c.cameras) + " on " +
                                  std::to_string(c.width) + "x" + std::to_string(c.height);
        EXPECT_NEAR(q[0].x, c.left, 1e-9) << label;
        EXPECT_NEAR(q[0].y, c.top, 1e-9) << label;
        EXPECT_NEAR(q[2].x, c.right, 1e-9) << label;
        EXPECT_NEAR(q[2].y, c.bottom, 1e-9) << label;
        EXPECT_EQ(q[1].x, q[2].x) << label;
        EXPECT_EQ(q[3].x, q[0].x) << label;
        // Several cameras' pictures are 4:3 on the screen; one camera's is stretched as built.
        if (c.cameras > 1) {
            EXPECT_NEAR((q[2].x - q[0].x) * c.width / ((q[2].y - q[0].y) * c.height), 4.0 / 3, 1e-9) << label;
        }
    }
}

// The virtual wall's views placed by default: a point two neighbouring views both see lands at
// one place of the window from either, mirrored or not, and the wall keeps its shape.
TEST(SceneLayout, TheVirtualWallsViewsMeetWhereTheyOverlap) {
    for (int views = 2; views <= scene::kMaxWallViews; ++views) {
        for (const bool mirror : {false, true}) {
            for (const auto& [width, height] : {std::pair{1920, 1080}, std::pair{3840, 1080}, std::pair{1024, 768}}) {
                const std::string label = std::to_string(views) + " views" + (mirror ? " mirrored" : "") + " on " +
                                          std::to_string(width) + "x" + std::to_string(height);
                // Each view's picture fractions onto window fractions, as the scene places it.
                std::vector<site::Homography> toWindow;
                for (int i = 0; i < views; ++i) {
                    site::Site placed;
                    placed.mirror = mirror;
                    placed.corners = layout::wallCorners(scene::wallPlacement({i, views}), mirror, width, height);
                    for (const site::Point& corner : placed.corners) {
                        EXPECT_GE(corner.x, -1e-9) << label;
                        EXPECT_LE(corner.x, 1 + 1e-9) << label;
                    }
                    toWindow.push_back(site::pictureToWindow(placed, 1, 1));
                }
                for (int i = 0; i + 1 < views; ++i) {
                    // Points in the left view's right fifth, which its right neighbour sees too.
                    for (const double x : {0.85, 0.95}) {
                        for (const double y : {0.1, 0.5, 0.9}) {
                            const scene::WallPoint onWall = scene::wallPosition({i, views}, {x, y});
                            scene::WallPoint inRight;
                            ASSERT_TRUE(scene::picturePosition({i + 1, views}, onWall, inRight)) << label;
                            // The placement mirrors the picture itself.
                            const site::Point left = toWindow[i].map({x, y});
                            const site::Point right = toWindow[i + 1].map({inRight.x, inRight.y});
                            EXPECT_NEAR(left.x, right.x, 1e-9) << label;
                            EXPECT_NEAR(left.y, right.y, 1e-9) << label;
                        }
                    }
                }
                // Mirrored, the leftmost view lies right of its neighbour.
                const double firstCentre = toWindow[0].map({0.5, 0.5}).x;
                const double secondCentre = toWindow[1].map({0.5, 0.5}).x;
                EXPECT_EQ(firstCentre > secondCentre, mirror) << label;
            }
        }
    }
}

// Thirty seconds of a camera, a frame of the scene every 1/60 s: `cameraRate` frames a second
// while `ready(second)` says so. Returns every line said, with the second it came.
std::vector<std::string> run(CameraWatch& watch, double (*cameraRate)(int second), bool (*ready)(int second)) {
    std::vector<std::string> said;
    double frames = 0;
    for (int tick = 0; tick < 30 * 60; ++tick) {
        const int second = tick / 60;
        if (ready(second)) frames += cameraRate(second) / 60;
        for (const std::string& line :
             watch.update(ready(second), static_cast<std::uint64_t>(frames), second >= 1 ? "Vendor/Cam" : "",
                          static_cast<std::uint64_t>(tick), tick * 1000 / 60)) {
            said.push_back(std::to_string(second) + ": " + line);
        }
    }
    return said;
}

TEST(CameraWatch, NamesALostCameraAndASlowOneOncePerEpisode) {
    CameraWatch lost("camera 2 (real)", true);
    const std::vector<std::string> lostLines = run(
        lost, [](int) { return 30.0; }, [](int second) { return second < 10 || second >= 14; });
    EXPECT_EQ(lostLines, (std::vector<std::string>{
                             "10: camera 2 (real, Vendor/Cam) lost: its part of the wall is empty until it comes back",
                             "14: camera 2 (real, Vendor/Cam) back"}));

    CameraWatch slow("camera 1 (real)", true);
    const std::vector<std::string> slowLines = run(
        slow, [](int second) { return second >= 6 && second < 18 ? 15.0 : 30.0; }, [](int) { return true; });
    ASSERT_EQ(slowLines.size(), 2u) << ::testing::PrintToString(slowLines);
    EXPECT_NE(slowLines[0].find("camera 1 (real, Vendor/Cam) delivers 15.0 frames a second of its 30"),
              std::string::npos)
        << slowLines[0];
    EXPECT_NE(slowLines[1].find("camera 1 (real, Vendor/Cam) delivers 30.0 frames a second again"), std::string::npos)
        << slowLines[1];

    // A recording keeps no rate; a camera never ready is not lost.
    CameraWatch recording("camera 2 (a.oni)", false);
    EXPECT_TRUE(run(
                    recording, [](int) { return 5.0; }, [](int) { return true; })
                    .empty());
    CameraWatch never("camera 2 (real)", true);
    EXPECT_TRUE(run(
                    never, [](int) { return 30.0; }, [](int) { return false; })
                    .empty());
}

TEST(CameraWatch, ASceneDrawingSlowlyDoesNotMakeItsCamerasSlow) {
    // The scene draws 20 frames a second and takes a camera frame with each.
    CameraWatch watch("camera 1 (virtual)", true);
    std::vector<std::string> said;
    for (int tick = 0; tick < 30 * 20; ++tick) {
        for (const std::string& line : watch.update(true, tick, "", tick, tick * 50)) said.push_back(line);
    }
    EXPECT_TRUE(said.empty()) << ::testing::PrintToString(said);
}

}  // namespace
