#pragma once
// The set-up view's input, apart from drawing: keys that step the site's values and a mouse
// that drags the corners. A change that would leave the site invalid is refused, so what the
// view shows can always be written and read back.

#include "Site.h"

namespace site {

enum class SetupAction {
    None,     // not a key of the view
    Changed,  // the site changed
    Refused,  // the change would make the site invalid; nothing changed
    Write,    // write the settings
    Leave,    // leave the view
};

inline constexpr double kNearFarStep = 0.1;  // metres per press of n, N, f, F
inline constexpr double kGrabRadius = 20;    // window pixels around a corner that grab it

// m mirror, n/N near -/+ 10 cm, f/F far -/+ 10 cm, w write, s leave.
SetupAction setupKey(Site& site, int key);

// The corner within kGrabRadius of (`x`, `y`), window pixels of a `width` x `height` window;
// the nearest when several are, -1 when none is.
int cornerAt(const Site& site, double x, double y, int width, int height);

// Puts `corner` at (`x`, `y`), window pixels; false, leaving it, when that would cross or fold
// the corners.
bool moveCorner(Site& site, int corner, double x, double y, int width, int height);

}  // namespace site
