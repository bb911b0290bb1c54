#pragma once
// A projective mapping of the plane: (x, y) -> ((a x + b y + c) / w, (d x + e y + f) / w) with
// w = g x + h y + i. It places the camera picture on a quadrilateral of the window, and its
// inverse brings window points back into the picture.

#include <array>

namespace site {

struct Point {
    double x = 0, y = 0;
};

// Four corners in order: top-left, top-right, bottom-right, bottom-left.
using Quad = std::array<Point, 4>;

class Homography {
public:
    Homography() = default;  // the identity
    static Homography scale(double sx, double sy);
    static Homography translate(double dx, double dy);
    // The unit square's corners (0,0), (1,0), (1,1), (0,1) onto `quad`'s, in that order. Exact
    // (no rounding at all) when `quad` is a parallelogram with simple coordinates, such as the
    // unit square itself.
    static Homography squareTo(const Quad& quad);

    // `this` applied after `first`.
    Homography after(const Homography& first) const;
    Homography inverse() const;
    Point map(Point p) const;
    bool isIdentity() const;
    // As a 4 x 4 matrix for GL, column-major, acting on x, y and w and leaving z alone.
    std::array<float, 16> toMatrix4() const;

    std::array<double, 9> m = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // row-major
};

// Whether `quad` runs clockwise on a screen with y down (top-left, top-right, bottom-right,
// bottom-left) around a convex shape with room inside; false for corners that cross or fold.
bool isConvexInOrder(const Quad& quad);

}  // namespace site
