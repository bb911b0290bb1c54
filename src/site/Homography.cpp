#include "Homography.h"

#include <cmath>

namespace site {

Homography Homography::scale(double sx, double sy) {
    Homography h;
    h.m = {sx, 0, 0, 0, sy, 0, 0, 0, 1};
    return h;
}

Homography Homography::translate(double dx, double dy) {
    Homography h;
    h.m = {1, 0, dx, 0, 1, dy, 0, 0, 1};
    return h;
}

// The classic square-to-quadrilateral solution: affine when the corners form a parallelogram,
// else the two perspective terms come from the quad's "twist" (x0 - x1 + x2 - x3).
Homography Homography::squareTo(const Quad& q) {
    const double sx = q[0].x - q[1].x + q[2].x - q[3].x;
    const double sy = q[0].y - q[1].y + q[2].y - q[3].y;
    Homography h;
    if (sx == 0 && sy == 0) {
        h.m = {q[1].x - q[0].x, q[2].x - q[1].x, q[0].x, q[1].y - q[0].y, q[2].y - q[1].y, q[0].y, 0, 0, 1};
        return h;
    }
    const double dx1 = q[1].x - q[2].x, dx2 = q[3].x - q[2].x;
    const double dy1 = q[1].y - q[2].y, dy2 = q[3].y - q[2].y;
    const double det = dx1 * dy2 - dx2 * dy1;
    const double g = (sx * dy2 - dx2 * sy) / det;
    const double k = (dx1 * sy - sx * dy1) / det;
    h.m = {q[1].x - q[0].x + g * q[1].x,
           q[3].x - q[0].x + k * q[3].x,
           q[0].x,
           q[1].y - q[0].y + g * q[1].y,
           q[3].y - q[0].y + k * q[3].y,
           q[0].y,
           g,
           k,
           1};
    return h;
}

Homography Homography::after(const Homography& first) const {
    Homography r;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            double sum = 0;
            for (int k = 0; k < 3; ++k) sum += m[row * 3 + k] * first.m[k * 3 + col];
            r.m[row * 3 + col] = sum;
        }
    }
    return r;
}

Homography Homography::inverse() const {
    const std::array<double, 9>& a = m;
    const double c0 = a[4] * a[8] - a[5] * a[7];
    const double c1 = a[5] * a[6] - a[3] * a[8];
    const double c2 = a[3] * a[7] - a[4] * a[6];
    const double det = a[0] * c0 + a[1] * c1 + a[2] * c2;
    Homography r;
    r.m = {c0 / det, (a[2] * a[7] - a[1] * a[8]) / det, (a[1] * a[5] - a[2] * a[4]) / det,
           c1 / det, (a[0] * a[8] - a[2] * a[6]) / det, (a[2] * a[3] - a[0] * a[5]) / det,
           c2 / det, (a[1] * a[6] - a[0] * a[7]) / det, (a[0] * a[4] - a[1] * a[3]) / det};
    return r;
}

Point Homography::map(Point p) const {
    const double w = m[6] * p.x + m[7] * p.y + m[8];
    return {(m[0] * p.x + m[1] * p.y + m[2]) / w, (m[3] * p.x + m[4] * p.y + m[5]) / w};
}

bool Homography::isIdentity() const { return m == Homography().m; }

std::array<float, 16> Homography::toMatrix4() const {
    const auto f = [this](int i) { return static_cast<float>(m[i]); };
    // Columns: x, y, z, w.
    return {f(0), f(3), 0, f(6), f(1), f(4), 0, f(7), 0, 0, 1, 0, f(2), f(5), 0, f(8)};
}

bool isConvexInOrder(const Quad& q) {
    double area = 0;
    for (int i = 0; i < 4; ++i) {
        const Point& a = q[i];
        const Point& b = q[(i + 1) % 4];
        const Point& c = q[(i + 2) % 4];
        if (!std::isfinite(a.x) || !std::isfinite(a.y)) return false;
        // Each turn must go the same way (clockwise on screen); straight or backward turns fold.
        const double turn = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
        if (!(turn > 0)) return false;
        area += a.x * b.y - b.x * a.y;
    }
    // A sliver maps the picture onto almost nothing; its inverse is ill-conditioned.
    constexpr double kMinArea = 1e-4;  // of the window, as a fraction
    return area / 2 > kMinArea;
}

}  // namespace site
