// The wall of virtual cameras: where each view's picture lands in the wall's picture, and what
// neighbouring views render of the one wide room where they overlap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "Choreography.h"
#include "Homography.h"
#include "VirtualRoom.h"
#include "Wall.h"

namespace {

using scene::WallPoint;
using scene::WallView;

constexpr int kPixels = scene::kWidth * scene::kHeight;
const double kF = scene::VirtualRoom::focalLengthPixels();

// A point in the room (mm, camera space of the unturned camera) as a turned camera sees it: its
// picture position (fractions, as the scene places pictures) and its depth along that camera's
// axis. The room renders pixel column c along (c - kWidth / 2) / f.
struct Seen {
    WallPoint picture;
    double depth;
};
Seen seenBy(WallView view, double x, double y, double z) {
    const double yaw = scene::wallYaw(view), c = std::cos(yaw), s = std::sin(yaw);
    const double lx = c * x - s * z, lz = s * x + c * z;
    return {{(scene::kWidth / 2 + kF * lx / lz + 0.5) / scene::kWidth,
             (scene::kHeight / 2 - kF * y / lz + 0.5) / scene::kHeight},
            lz};
}

bool inside(WallPoint p) { return p.x >= 0 && p.x <= 1 && p.y >= 0 && p.y <= 1; }

// The scene's own placement: the unit square onto the view's corners in the wall's picture.
site::Homography placed(WallView view) {
    const scene::WallPlacement placement = scene::wallPlacement(view);
    site::Quad quad;
    for (int k = 0; k < 4; ++k) quad[k] = {placement.corners[k].x, placement.corners[k].y};
    return site::Homography::squareTo(quad);
}

TEST(WallPlacement, TheSingleCameraFillsItsOwnPicture) {
    const scene::WallPlacement placement = scene::wallPlacement({0, 1});
    const WallPoint square[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(placement.corners[k].x, square[k].x, 1e-12) << k;
        EXPECT_NEAR(placement.corners[k].y, square[k].y, 1e-12) << k;
    }
    EXPECT_NEAR(placement.aspect, 4.0 / 3.0, 1e-12);
    EXPECT_EQ(scene::wallYaw({0, 1}), 0.0);
}

TEST(WallPlacement, OnlyViewsAWallCanHave) {
    EXPECT_TRUE(scene::isWallView({0, 1}));
    EXPECT_TRUE(scene::isWallView({2, 3}));
    for (WallView bad : {WallView{1, 1}, WallView{-1, 2}, WallView{0, 0}, WallView{0, scene::kMaxWallViews + 1}}) {
        EXPECT_FALSE(scene::isWallView(bad)) << bad.index << " of " << bad.count;
    }
}

// Neighbours overlap by a fifth of a picture; every corner of every view lies on the wall's
// picture, and a wall is wider than one camera's picture (its outer keystones are taller too).
TEST(WallPlacement, NeighboursOverlapByAFifthAndFitTheWall) {
    for (int count : {2, 3}) {
        double left = 1, right = 0;
        for (int i = 0; i < count; ++i) {
            const scene::WallPlacement placement = scene::wallPlacement({i, count});
            for (const WallPoint& corner : placement.corners) {
                EXPECT_GE(corner.x, -1e-12);
                EXPECT_LE(corner.x, 1 + 1e-12);
                EXPECT_GE(corner.y, -1e-12);
                EXPECT_LE(corner.y, 1 + 1e-12);
                left = std::min(left, corner.x);
                right = std::max(right, corner.x);
            }
            if (i + 1 == count) continue;
            // The neighbour's left edge, in this view's picture.
            WallPoint edge;
            ASSERT_TRUE(scene::picturePosition({i, count}, scene::wallPosition({i + 1, count}, {0, 0.5}), edge));
            // Within a pixel: the optical centre lies half a pixel off the picture's middle.
            EXPECT_NEAR(edge.x, 1 - scene::kWallOverlap, 1.0 / scene::kWidth) << i << " of " << count;
            EXPECT_NEAR(edge.y, 0.5, 1.0 / scene::kHeight);
        }
        EXPECT_NEAR(left, 0, 1e-12);
        EXPECT_NEAR(right, 1, 1e-12);
    }
    EXPECT_GT(scene::wallPlacement({0, 2}).aspect, 1.5 * 4.0 / 3.0);
    EXPECT_GT(scene::wallPlacement({0, 3}).aspect, scene::wallPlacement({0, 2}).aspect);
}

// A point both neighbours see lands on one place of the wall through either view's corners, at
// every depth: the scene's placement of each picture by its four corners lines them up.
TEST(WallPlacement, APointInTheOverlapLandsOnOnePlaceThroughBothViews) {
    for (int count : {2, 3}) {
        for (int i = 0; i + 1 < count; ++i) {
            const WallView a{i, count}, b{i + 1, count};
            const double seam = (scene::wallYaw(a) + scene::wallYaw(b)) / 2;
            int checked = 0;
            for (double depth : {700.0, 1500.0, 3000.0, 6000.0, 12000.0}) {
                for (double turn : {-0.08, 0.0, 0.05}) {
                    for (double height : {-0.3, 0.0, 0.25}) {  // per mm of depth
                        const double x = depth * std::tan(seam + turn), y = height * depth;
                        const Seen inA = seenBy(a, x, y, depth), inB = seenBy(b, x, y, depth);
                        ASSERT_TRUE(inside(inA.picture) && inside(inB.picture)) << depth << " " << turn;
                        const site::Point wallA = placed(a).map({inA.picture.x, inA.picture.y});
                        const site::Point wallB = placed(b).map({inB.picture.x, inB.picture.y});
                        EXPECT_NEAR(wallA.x, wallB.x, 1e-9) << count << " " << i << " at " << depth;
                        EXPECT_NEAR(wallA.y, wallB.y, 1e-9) << count << " " << i << " at " << depth;
                        const WallPoint direct = scene::wallPosition(a, inA.picture);
                        EXPECT_NEAR(direct.x, wallA.x, 1e-9);
                        EXPECT_NEAR(direct.y, wallA.y, 1e-9);
                        ++checked;
                    }
                }
            }
            EXPECT_EQ(checked, 45);
        }
    }
}

// Pixel (x, y) of view `from` in view `to`, through the wall's placement; false outside it.
bool pixelIn(WallView from, WallView to, int x, int y, int& tx, int& ty) {
    const site::Point wall = placed(from).map({(x + 0.5) / scene::kWidth, (y + 0.5) / scene::kHeight});
    const site::Point p = placed(to).inverse().map(wall);
    tx = static_cast<int>(std::floor(p.x * scene::kWidth));
    ty = static_cast<int>(std::floor(p.y * scene::kHeight));
    return tx >= 0 && tx < scene::kWidth && ty >= 0 && ty < scene::kHeight;
}

struct Frame {
    std::vector<uint16_t> depth = std::vector<uint16_t>(kPixels);
    std::vector<uint8_t> rgb = std::vector<uint8_t>(kPixels * 3);
    std::vector<uint8_t> truth = std::vector<uint8_t>(kPixels);
};

Frame render(WallView view, int frame) {
    Frame f;
    scene::VirtualRoom(1, scene::Script::People, view).render(frame, f.depth.data(), f.rgb.data(), f.truth.data());
    return f;
}

// The person who stops on the seam of a wall of two, a second after arriving there.
int seamFrame() {
    const scene::choreography::Scene& wall = scene::choreography::wallScene(2);
    return static_cast<int>((wall.cast.at(2).keys.at(1).t + 1) * scene::kFps);
}

// Views 0 and 1 of a wall of two at one moment: different pictures, but where they overlap the
// same person at the same place (truth), at the depth the other camera's reading implies, in
// the same colour.
TEST(WallViews, NeighboursDifferButAgreeWhereTheyOverlap) {
    const WallView left{0, 2}, right{1, 2};
    const int frame = seamFrame();
    const Frame a = render(left, frame), b = render(right, frame);
    int differ = 0;
    for (int i = 0; i < kPixels; ++i) differ += a.depth[i] != b.depth[i];
    EXPECT_GT(differ, kPixels / 2);

    const double yawA = scene::wallYaw(left), yawB = scene::wallYaw(right);
    int personPixels = 0, sameTruth = 0, depthPairs = 0, depthClose = 0, depthFarFromOwn = 0, colourClose = 0;
    for (int y = 0; y < scene::kHeight; ++y) {
        for (int x = 0; x < scene::kWidth; ++x) {
            int tx, ty;
            if (!pixelIn(left, right, x, y, tx, ty)) continue;
            const int i = y * scene::kWidth + x, j = ty * scene::kWidth + tx;
            if (a.truth[i] != 0) {
                ++personPixels;
                sameTruth += b.truth[j] == a.truth[i];
            }
            if (a.depth[i] == 0 || b.depth[j] == 0) continue;
            // The reading of view 0 as a point of the room, then along view 1's axis.
            const double z = a.depth[i], lx = (x - scene::kWidth / 2) / kF * z;
            const double rx = std::cos(yawA) * lx + std::sin(yawA) * z, rz = -std::sin(yawA) * lx + std::cos(yawA) * z;
            const double expected = std::sin(yawB) * rx + std::cos(yawB) * rz;
            ++depthPairs;
            // The floor and ceiling, seen at a grazing angle, read with the most noise.
            depthClose += std::fabs(b.depth[j] - expected) < 0.05 * expected;
            depthFarFromOwn += std::fabs(expected - z) > 0.05 * z;
            int colour = 0;
            for (int c = 0; c < 3; ++c) colour = std::max(colour, std::abs(a.rgb[3 * i + c] - b.rgb[3 * j + c]));
            colourClose += colour <= 12;
        }
    }
    ASSERT_GT(personPixels, 2000) << "the person on the seam is in view 0";
    EXPECT_GT(sameTruth, 0.9 * personPixels) << sameTruth << " of " << personPixels;
    ASSERT_GT(depthPairs, 20000);
    EXPECT_GT(depthClose, 0.93 * depthPairs) << depthClose << " of " << depthPairs;
    EXPECT_GT(depthFarFromOwn, depthPairs / 10) << "the two axes differ enough for the check to mean something";
    EXPECT_GT(colourClose, 0.9 * depthPairs) << colourClose << " of " << depthPairs;
}

// Per view, the truth of who is where: the person on the seam is in both views, and someone
// walking the wall's length is in at least one view at every moment of the crossing, in both
// while passing the seam, and never in view 1 while at the far left.
TEST(WallViews, APersonWalkingTheLengthIsNeverMissing) {
    const WallView left{0, 2}, right{1, 2};
    const scene::VirtualRoom roomA(1, scene::Script::People, left), roomB(1, scene::Script::People, right);
    const auto present = [](const scene::VirtualRoom& room, int frame, int person) {
        for (const auto& view : room.people(frame)) {
            if (view.person == person) return view.present;
        }
        return false;
    };
    const int seam = seamFrame();
    EXPECT_TRUE(present(roomA, seam, 3) && present(roomB, seam, 3));

    const scene::choreography::Scene& wall = scene::choreography::wallScene(2);
    const auto& walk = wall.cast.at(0).keys;  // the near walker, left to right
    const int from = static_cast<int>(walk.front().t * scene::kFps), to = static_cast<int>(walk.back().t * scene::kFps);
    int inA = 0, inB = 0, inBoth = 0, missing = 0, frames = 0;
    for (int frame = from + 1; frame < to; frame += 3) {
        const auto pose = scene::choreography::poseAt(wall, 1, static_cast<double>(frame) / scene::kFps);
        ASSERT_TRUE(pose);
        const double direction = std::atan2(pose->x, pose->z);
        const bool a = present(roomA, frame, 1), b = present(roomB, frame, 1);
        const double edge = scene::wallYaw(right) + scene::VirtualRoom::horizontalFov() / 2;
        if (std::fabs(direction) < edge - 0.05) {
            ++frames;
            missing += !a && !b;
        }
        if (direction < scene::wallYaw(left)) {
            EXPECT_FALSE(b) << frame;
        }
        inA += a;
        inB += b;
        inBoth += a && b;
    }
    EXPECT_GT(frames, 40);
    EXPECT_EQ(missing, 0);
    EXPECT_GT(inA, 10);
    EXPECT_GT(inB, 10);
    EXPECT_GT(inBoth, 2);
}

// A wall of three: the middle view is the single camera's direction, its neighbours turned
// apart, and the one who stops on each seam is seen by both views of that seam.
TEST(WallViews, AWallOfThreeHasAPersonOnEachSeam) {
    EXPECT_EQ(scene::wallYaw({1, 3}), 0.0);
    EXPECT_NEAR(scene::wallYaw({0, 3}), -scene::wallYaw({2, 3}), 1e-12);
    const scene::choreography::Scene& wall = scene::choreography::wallScene(3);
    const auto& keys = wall.cast.at(2).keys;
    std::vector<double> stops;  // the first key of each stop: arrival on a seam
    for (size_t k = 1; k + 1 < keys.size(); ++k) {
        if (keys[k].x == keys[k + 1].x && keys[k - 1].x != keys[k].x) stops.push_back(keys[k].t);
    }
    ASSERT_EQ(stops.size(), 2u);
    for (size_t s = 0; s < stops.size(); ++s) {
        const int frame = static_cast<int>((stops[s] + 1) * scene::kFps);
        const int first = s == 0 ? 1 : 0;  // right to left: the right seam first
        int seenBy = 0;
        for (int i : {first, first + 1}) {
            for (const auto& view : scene::VirtualRoom(1, scene::Script::People, {i, 3}).people(frame)) {
                seenBy += view.person == 3 && view.present;
            }
        }
        EXPECT_EQ(seenBy, 2) << "seam " << s;
    }
}

}  // namespace
