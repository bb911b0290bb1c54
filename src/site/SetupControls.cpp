/*
 * Edits a Site from key presses and corner drags. Each edit is made on a copy, which replaces the
 * caller's site only when checkSite finds nothing wrong, so a refused edit leaves the site
 * untouched. For a drag, cornerAt gives the index that moveCorner takes.
 */
#include "SetupControls.h"

#include <cmath>

namespace site {

namespace {

// Whole millimetres, so repeated steps do not drift.
double stepped(double metres, double step) { return std::round((metres + step) * 1000) / 1000; }

SetupAction tryChange(Site& site, const Site& changed) {
    if (!checkSite(changed).empty()) return SetupAction::Refused;
    site = changed;
    return SetupAction::Changed;
}

}  // namespace

SetupAction setupKey(Site& site, int key) {
    Site changed = site;
    switch (key) {
    case 'm': changed.mirror = !changed.mirror; return tryChange(site, changed);
    case 'n':
        // Stops at 0: from 0.05 a step gives -0.05, raised to 0. Already at 0 nothing moves, which
        // the next line reports as refused rather than changed.
        changed.near = std::fmax(0.0, stepped(site.near, -kNearFarStep));
        return changed.near == site.near ? SetupAction::Refused : tryChange(site, changed);
    case 'N': changed.near = stepped(site.near, kNearFarStep); return tryChange(site, changed);
    case 'f': changed.far = stepped(site.far, -kNearFarStep); return tryChange(site, changed);
    case 'F': changed.far = stepped(site.far, kNearFarStep); return tryChange(site, changed);
    case 'w': return SetupAction::Write;
    case 's': return SetupAction::Leave;
    default: return SetupAction::None;
    }
}

int cornerAt(const Site& site, double x, double y, int width, int height) {
    int found = -1;
    double best = kGrabRadius;
    for (int i = 0; i < 4; ++i) {
        double d = std::hypot(site.corners[i].x * width - x, site.corners[i].y * height - y);
        // With <=, a distance of exactly kGrabRadius still grabs, and of equally near corners the
        // later index wins.
        if (d <= best) {
            best = d;
            found = i;
        }
    }
    return found;
}

bool moveCorner(Site& site, int corner, double x, double y, int width, int height) {
    // The -1 that cornerAt gives for no corner is turned away here.
    if (corner < 0 || corner > 3 || width <= 0 || height <= 0) return false;
    Site changed = site;
    changed.corners[corner] = {x / width, y / height};
    return tryChange(site, changed) == SetupAction::Changed;
}

}  // namespace site
