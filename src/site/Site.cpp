/*
 * Checks a Site, decides who counts, and builds the mapping from camera pixels to window
 * fractions. The site should pass checkSite before the rest is used: coversWindow and
 * pictureToWindow rely on convex corners in clockwise order and do not test for them.
 */
#include "Site.h"

#include <cmath>

namespace site {

std::string checkSite(const Site& site) {
    if (!std::isfinite(site.near) || !std::isfinite(site.far) || site.near < 0) {
        return "near and far must be distances in metres, near 0 or more";
    }
    if (!(site.near < site.far)) return "near must be below far";
    const Zone& z = site.zone;
    const auto fraction = [](double v) { return v >= 0 && v <= 1; };
    if (!(fraction(z.left) && fraction(z.top) && fraction(z.right) && fraction(z.bottom))) {
        return "the zone must lie inside 0-1";
    }
    if (!(z.left < z.right && z.top < z.bottom)) return "the zone is empty: left must be below right, top below bottom";
    if (!isConvexInOrder(site.corners)) {
        return "the corners cross or fold: give top-left, top-right, bottom-right, bottom-left around a convex shape";
    }
    return "";
}

bool counts(const Site& site, double x, double y, double depth) {
    const double metres = depth / 1000;
    // Both limits count as inside, as do the zone's edges below.
    if (metres < site.near || metres > site.far) return false;
    // The zone is set on the picture as shown, so in a mirrored picture an x of 0.2 is tested as
    // 0.8.
    if (site.mirror) x = 1 - x;
    const Zone& z = site.zone;
    return x >= z.left && x <= z.right && y >= z.top && y <= z.bottom;
}

bool placesAsIs(const Site& site) {
    if (site.mirror) return false;
    for (int i = 0; i < 4; ++i) {
        if (site.corners[i].x != kWholeWindow[i].x || site.corners[i].y != kWholeWindow[i].y) return false;
    }
    return true;
}

bool coversWindow(const Quad& q) {
    // A convex quadrilateral in clockwise order covers a point when the point is on the inner
    // side of every edge; it covers the window when it covers the window's four corners.
    for (const Point& p : kWholeWindow) {
        for (int i = 0; i < 4; ++i) {
            const Point& a = q[i];
            const Point& b = q[(i + 1) % 4];
            // The cross product is negative when p lies outside the edge; zero, on the edge, still
            // covers, so the whole-window corners pass.
            if ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x) < 0) return false;
        }
    }
    return true;
}

Homography pictureToWindow(const Site& site, int width, int height) {
    Homography toFractions = Homography::scale(1.0 / width, 1.0 / height);
    // The rightmost mapping runs first: at width 640, x 160 becomes 0.25, then -0.25, then 0.75.
    if (site.mirror) toFractions = Homography::translate(1, 0).after(Homography::scale(-1, 1)).after(toFractions);
    return Homography::squareTo(site.corners).after(toFractions);
}

}  // namespace site
