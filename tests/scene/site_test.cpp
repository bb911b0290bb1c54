// The site's geometry and rules without a window: the projective placement and its inverse,
// which values are refused, who counts, the values as text, and the set-up view's keys and mouse.

#include "SetupControls.h"
#include "Site.h"
#include "SiteText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using site::Homography;
using site::Point;
using site::Quad;

// Corners run top left, top right, bottom right, bottom left, in fractions of the window with y
// downwards. Opposite sides are not parallel, so only a truly projective map fits; scaling,
// shearing and shifting would not be enough.
constexpr Quad kTilted = {Point{0.1, 0.05}, Point{0.95, 0.2}, Point{0.8, 0.9}, Point{0.2, 0.7}};

void expectNear(Point actual, Point expected, const std::string& label) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9) << label;
    EXPECT_NEAR(actual.y, expected.y, 1e-9) << label;
}

TEST(SitePlacement, SquareGoesOntoTheCornersAndTheInverseBringsPointsBack) {
    // The whole window and its right half need no perspective; the two tilted outlines do.
    const Quad quads[] = {site::kWholeWindow, kTilted,
                          Quad{Point{0.5, 0}, Point{1, 0}, Point{1, 1}, Point{0.5, 1}},
                          Quad{Point{0.3, 0.1}, Point{0.6, 0.2}, Point{0.9, 0.9}, Point{0.05, 0.6}}};
    const Point square[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const Quad& quad : quads) {
        const std::string label = site::formatCorners(quad);
        const Homography h = Homography::squareTo(quad);
        // The square lists its corners in the same order as a Quad, so index i pairs each source
        // with its target.
        for (int i = 0; i < 4; ++i) expectNear(h.map(square[i]), quad[i], label);
        // Four corner pairs fix a projective map completely. The way back is tried on points
        // inside the square, where an error in the perspective division would show.
        const Homography back = h.inverse();
        for (Point p : {Point{0.5, 0.5}, Point{0.2, 0.9}, Point{0.99, 0.01}}) {
            expectNear(back.map(h.map(p)), p, label);
        }
    }
}

TEST(SitePlacement, DefaultsAreExactlyTheIdentity) {
    // The identity has to be recognised from the default corners, and the mirror flag alone is
    // enough to end the as-is case.
    EXPECT_TRUE(Homography::squareTo(site::kWholeWindow).isIdentity());
    EXPECT_TRUE(site::placesAsIs(site::Site{}));
    site::Site mirrored;
    mirrored.mirror = true;
    EXPECT_FALSE(site::placesAsIs(mirrored));
}

TEST(SitePlacement, CoversTheWindowOnlyWhenAllItsCornersAreInside) {
    EXPECT_TRUE(site::coversWindow(site::kWholeWindow));
    // Every edge passes outside the window or along it. At x = 1 the slanting top edge is at about
    // y = -0.04, just above the window's top right corner.
    EXPECT_TRUE(site::coversWindow({Point{-0.1, -0.2}, Point{1.3, 0}, Point{1, 1.1}, Point{-0.5, 1}}));
    EXPECT_FALSE(site::coversWindow(kTilted));
    // A gap of one hundredth at a single corner is enough to fail.
    EXPECT_FALSE(site::coversWindow({Point{0.01, 0}, Point{1, 0}, Point{1, 1}, Point{0, 1}}));
}

TEST(SitePlacement, PictureToWindowMirrorsThenPlaces) {
    site::Site s;
    s.mirror = true;
    s.corners = {Point{0.5, 0}, Point{1, 0}, Point{1, 1}, Point{0.5, 1}};  // the right half
    // Takes camera pixels and gives window fractions, so the picture size has to match the points
    // mapped below.
    const Homography h = site::pictureToWindow(s, 640, 480);
    expectNear(h.map({0, 0}), {1, 0}, "the camera's left edge lands on the right");
    expectNear(h.map({640, 480}), {0.5, 1}, "its bottom right on the half's bottom left");
    // 160 of 640 is 0.25, mirrored 0.75, and placed in the right half 0.5 + 0.75 * 0.5 = 0.875.
    // Mirroring after placing would give 0.375, in the wrong half.
    expectNear(h.map({160, 240}), {0.875, 0.5}, "a quarter in lands a quarter from the right");
}

TEST(SitePlacement, GLMatrixMapsLikeTheHomography) {
    const Homography h = Homography::squareTo(kTilted);
    // The entries are floats, hence the looser 1e-6 below. With z at 0 the third column drops out
    // of the sums.
    const std::array<float, 16> m = h.toMatrix4();
    const double x = 0.3, y = 0.7;
    // Column-major: row r of column c is m[c * 4 + r]; z is 0.
    const double cx = m[0] * x + m[4] * y + m[12], cy = m[1] * x + m[5] * y + m[13], cw = m[3] * x + m[7] * y + m[15];
    const Point mapped = h.map({x, y});
    // The tilted outline makes w differ from point to point, so the result matches only after
    // dividing by it.
    EXPECT_NEAR(cx / cw, mapped.x, 1e-6);
    EXPECT_NEAR(cy / cw, mapped.y, 1e-6);
}

TEST(SiteValues, BadOnesAreRefusedWithWhatIsWrong) {
    struct Case {
        const char* name;
        void (*change)(site::Site&);
        const char* complaint;  // part of the message; "" when the values are sound
    };
    // Each row changes only what it needs. An endless far passes the near-below-far rule and must
    // still be refused. The corners in the other turn form a sound convex square, so the direction
    // of turning is checked as well as the shape.
    const Case cases[] = {
        {"defaults", [](site::Site&) {}, ""},
        {"near just below far", [](site::Site& s) { s.near = 2.9, s.far = 3; }, ""},
        {"near equal to far", [](site::Site& s) { s.near = 3, s.far = 3; }, "near must be below far"},
        {"near beyond far", [](site::Site& s) { s.near = 4, s.far = 3; }, "near must be below far"},
        {"negative near", [](site::Site& s) { s.near = -1; }, "near 0 or more"},
        {"endless far", [](site::Site& s) { s.far = INFINITY; }, "metres"},
        {"a zone strip", [](site::Site& s) { s.zone = {0.2, 0, 0.4, 1}; }, ""},
        {"an empty zone", [](site::Site& s) { s.zone = {0.5, 0, 0.5, 1}; }, "the zone is empty"},
        {"a reversed zone", [](site::Site& s) { s.zone = {0, 0.8, 1, 0.2}; }, "the zone is empty"},
        {"a zone beyond 1", [](site::Site& s) { s.zone = {0, 0, 1.2, 1}; }, "inside 0-1"},
        {"a zone below 0", [](site::Site& s) { s.zone = {-0.1, 0, 1, 1}; }, "inside 0-1"},
        {"tilted corners", [](site::Site& s) { s.corners = kTilted; }, ""},
        {"corners crossing (bow tie)",
         [](site::Site& s) { s.corners = {Point{0, 0}, Point{1, 0}, Point{0, 1}, Point{1, 1}}; }, "cross or fold"},
        {"corners folded (one inside)",
         [](site::Site& s) { s.corners = {Point{0, 0}, Point{1, 0}, Point{0.3, 0.3}, Point{0, 1}}; }, "cross or fold"},
        {"corners in the other turn",
         [](site::Site& s) { s.corners = {Point{0, 0}, Point{0, 1}, Point{1, 1}, Point{1, 0}}; }, "cross or fold"},
        {"corners on a line",
         [](site::Site& s) { s.corners = {Point{0, 0}, Point{0.5, 0}, Point{1, 0}, Point{0.2, 0}}; }, "cross or fold"},
    };
    for (const Case& c : cases) {
        // A fresh site for each row keeps one bad value from spoiling the next.
        site::Site s;
        c.change(s);
        const std::string error = site::checkSite(s);
        // Sound rows need an exact comparison: searching for "" succeeds in any message, so an
        // unexpected error would slip through.
        if (std::string(c.complaint).empty()) {
            EXPECT_EQ(error, "") << c.name;
        } else {
            EXPECT_NE(error.find(c.complaint), std::string::npos) << c.name << ": " << error;
        }
    }
}

TEST(SiteCounting, AUserCountsInsideTheDepthRangeAndTheZone) {
    site::Site s;
    s.near = 1;
    s.far = 3;
    s.zone = {0.25, 0, 0.75, 0.5};
    struct Case {
        double x, y, depth;  // fractions of the picture as the camera gives it; millimetres
        bool mirror;
        bool counts;
    };
    // The range is in metres but depths are in millimetres, so 1 to 3 becomes 1000 to 3000. Both
    // ends count, while 999, 3001 and a depth of 0 do not.
    const Case cases[] = {
        {0.5, 0.25, 2000, false, true},     {0.5, 0.25, 999, false, false},  {0.5, 0.25, 1000, false, true},
        {0.5, 0.25, 3000, false, true},     {0.5, 0.25, 3001, false, false}, {0.5, 0.25, 0, false, false},
        {0.2, 0.25, 2000, false, false},    {0.5, 0.6, 2000, false, false},  {0.7, 0.25, 2000, false, true},
        // Mirrored, the zone is on the picture as shown: camera 0.2 shows at 0.8.
        {0.3, 0.25, 2000, true, true},      {0.8, 0.25, 2000, true, false},
    };
    for (const Case& c : cases) {
        s.mirror = c.mirror;
        EXPECT_EQ(site::counts(s, c.x, c.y, c.depth), c.counts)
            << "at " << c.x << "," << c.y << " " << c.depth << " mm, mirror " << c.mirror;
    }
    // Depth 0 was turned down above with near at 1; the untouched defaults must let it through.
    EXPECT_TRUE(site::counts(site::Site{}, 0, 0, 0)) << "as built, even a user with no centre counts";
}

TEST(SiteText, ValuesReadAndWriteBack) {
    site::Zone zone;
    ASSERT_TRUE(site::parseZone("0.1,0,0.9,1", zone));
    EXPECT_EQ(site::formatZone(zone), "0.1,0,0.9,1");
    site::Quad corners;
    // The doubled blank is accepted on reading and comes back as a single one.
    ASSERT_TRUE(site::parseCorners("0.5,0  1,0 1,1 0.5,1", corners));
    EXPECT_EQ(site::formatCorners(corners), "0.5,0 1,0 1,1 0.5,1");
    EXPECT_EQ(site::formatCorners(kTilted), "0.1,0.05 0.95,0.2 0.8,0.9 0.2,0.7");
    double metres = 0;
    ASSERT_TRUE(site::parseMetres("2.5", metres));
    EXPECT_EQ(metres, 2.5);
    // The sum is 0.30000000000000004 as a double, so the text has to be rounded.
    EXPECT_EQ(site::formatMetres(0.1 + 0.2), "0.3");
    // Trimming zeros must stop at the decimal point, or 10 would become 1.
    EXPECT_EQ(site::formatMetres(10), "10");
    // Covers too few and too many numbers, a letter, a trailing comma, a leading blank and the
    // wrong separator. nan needs its own refusal, because the usual number parsers accept it.
    for (const char* bad : {"", "0,0,1", "0,0,1,1,1", "a,0,1,1", "0,0,1,", " 0,0,1,1", "0;0;1;1", "nan,0,1,1"}) {
        EXPECT_FALSE(site::parseZone(bad, zone)) << "zone \"" << bad << "\"";
    }
    for (const char* bad : {"", "0,0 1,0 1,1", "0,0 1,0 1,1 0,1 1,1", "0,0,1,0 1,1 0,1", "0 0 1 0 1 1 0 1"}) {
        EXPECT_FALSE(site::parseCorners(bad, corners)) << "corners \"" << bad << "\"";
    }
    // The whole text must be one finite number: a unit after it or a blank before it is refused.
    for (const char* bad : {"", "far", "1m", "inf", " 1"}) EXPECT_FALSE(site::parseMetres(bad, metres)) << bad;
}

TEST(SetupControls, KeysStepTheValuesAndRefuseWhatWouldBeInvalid) {
    site::Site s;
    // The two start only 0.3 apart, so a few steps bring them up against each other.
    s.near = 0.1;
    s.far = 0.4;
    using site::SetupAction;
    struct Step {
        int key;
        SetupAction action;
        double near, far;
        bool mirror;
    };
    // The rows are one continuous session: each starts from the values the row before left.
    // Capitals add 0.1 and small letters take it away. Plain addition would turn 0.2 + 0.1 into
    // 0.30000000000000004 and fail the exact comparison with 0.3.
    const Step steps[] = {
        {'N', SetupAction::Changed, 0.2, 0.4, false},  {'N', SetupAction::Changed, 0.3, 0.4, false},
        {'N', SetupAction::Refused, 0.3, 0.4, false},  // would meet far
        {'f', SetupAction::Refused, 0.3, 0.4, false},  {'F', SetupAction::Changed, 0.3, 0.5, false},
        {'n', SetupAction::Changed, 0.2, 0.5, false},  {'n', SetupAction::Changed, 0.1, 0.5, false},
        {'n', SetupAction::Changed, 0, 0.5, false},    {'n', SetupAction::Refused, 0, 0.5, false},
        {'m', SetupAction::Changed, 0, 0.5, true},     {'w', SetupAction::Write, 0, 0.5, true},
        {'x', SetupAction::None, 0, 0.5, true},        {'s', SetupAction::Leave, 0, 0.5, true},
    };
    int i = 0;
    for (const Step& step : steps) {
        // The key changes the site itself, so the values are compared even after a refusal, which
        // must leave them alone.
        EXPECT_EQ(site::setupKey(s, step.key), step.action) << "step " << i << " key " << char(step.key);
        EXPECT_EQ(s.near, step.near) << "step " << i;  // exact: steps go by whole millimetres
        EXPECT_EQ(s.far, step.far) << "step " << i;
        EXPECT_EQ(s.mirror, step.mirror) << "step " << i;
        ++i;
    }
}

TEST(SetupControls, APressNearACornerGrabsItAndADragMovesItWhileItStaysConvex) {
    site::Site s;
    // The sides differ, so distances have to be measured in pixels: 15 px is 0.015 across but 0.03
    // down.
    const int w = 1000, h = 500;
    EXPECT_EQ(site::cornerAt(s, 12, 15, w, h), 0);   // 19.2 px from the top-left
    EXPECT_EQ(site::cornerAt(s, 15, 15, w, h), -1);  // 21.2 px: too far
    EXPECT_EQ(site::cornerAt(s, 990, 495, w, h), 2);
    EXPECT_EQ(site::cornerAt(s, 500, 250, w, h), -1);
    // Two corners close together: the nearer one wins.
    s.corners[1] = {0.02, 0.0};
    EXPECT_EQ(site::cornerAt(s, 18, 0, w, h), 1);
    // Back to the whole window, since the drags below count on the default corners.
    s = site::Site{};

    // The pointer's pixels become fractions: 500 of 1000 is 0.5. The outline stays convex, so the
    // move is kept.
    EXPECT_TRUE(site::moveCorner(s, 0, 500, 0, w, h));
    EXPECT_EQ(s.corners[0].x, 0.5);
    EXPECT_EQ(s.corners[0].y, 0.0);
    // Past the bottom-right corner's diagonal the outline would fold: refused, left where it was.
    EXPECT_FALSE(site::moveCorner(s, 0, 1000, 500, w, h));
    // This would put corner 3 on top of corner 1, at the top right.
    EXPECT_FALSE(site::moveCorner(s, 3, 1000, 0, w, h));
    EXPECT_EQ(s.corners[0].x, 0.5);
    EXPECT_EQ(s.corners[3].x, 0.0);
    // After an accepted move and two refused ones the site must still satisfy the full check.
    EXPECT_TRUE(site::checkSite(s).empty());
}

}  // namespace
