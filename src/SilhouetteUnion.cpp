/*
 * Paints the silhouettes in two stages: all shapes together form one mask that a single
 * translucent rectangle is painted through, then each group's border is drawn with the other
 * groups' shapes masked out. If the mask cannot be started, every group is filled and outlined
 * directly. Both ways end with filling on and line width 1.
 */
#include "SilhouetteUnion.h"

#include "SitePlacement.h"
#include "ofGraphics.h"

namespace {

constexpr int kFillAlpha = 120;     // as SilhouettePlayer's
constexpr float kOutlineWidth = 3;  // pixels

// Draws in whatever fill mode and colour the caller has set, so the same shapes serve as mask,
// fill and border.
void drawShapes(const SilhouetteGroup& group) {
    ofPushMatrix();
    group.placement->applyToDrawing();
    for (const std::vector<ofPoint>* outline : group.outlines) {
        ofBeginShape();
        for (const ofPoint& p : *outline) ofVertex(p.x, p.y);
        ofEndShape(true);
    }
    ofPopMatrix();
}

// A rectangle far beyond the scene's space, so it covers any placement's pixels in the window.
void coverEverything(const std::vector<SilhouetteGroup>& groups) {
    // Needs at least one group, which drawSilhouetteUnion checks first. With a width of 640 the
    // rectangle runs from -640 to 1280.
    const float w = static_cast<float>(groups.front().placement->sceneWidth());
    const float h = static_cast<float>(SitePlacement::kHeight);
    ofRect(-w, -h, 3 * w, 3 * h);
}

// Without a stencil buffer: each silhouette on its own, overlaps drawn twice.
void drawEachAlone(const std::vector<SilhouetteGroup>& groups) {
    ofSetLineWidth(kOutlineWidth);
    for (const SilhouetteGroup& group : groups) {
        ofFill();
        ofSetColor(255, 255, 255, kFillAlpha);
        drawShapes(group);
        ofNoFill();
        ofSetColor(255, 255, 255);
        drawShapes(group);
    }
    ofFill();
    ofSetLineWidth(1);
}

}  // namespace

void drawSilhouetteUnion(const std::vector<SilhouetteGroup>& groups) {
    if (groups.empty()) return;
    ofFill();
    if (!ofBeginShapeUnion()) {
        drawEachAlone(groups);
        return;
    }
    for (const SilhouetteGroup& group : groups) drawShapes(group);
    ofEndShapeUnion(true);
    ofSetColor(255, 255, 255, kFillAlpha);
    coverEverything(groups);
    ofClearShapeUnion();

    ofSetLineWidth(kOutlineWidth);
    for (size_t g = 0; g < groups.size(); ++g) {
        // A group without outlines has no border, so its mask would be built for nothing.
        if (groups[g].outlines.empty()) continue;
        // The previous turn left outline mode on, and the mask needs whole shapes.
        ofFill();
        ofBeginShapeUnion();
        for (size_t other = 0; other < groups.size(); ++other) {
            if (other != g) drawShapes(groups[other]);
        }
        ofEndShapeUnion(false);
        ofSetColor(255, 255, 255);
        ofNoFill();
        drawShapes(groups[g]);
        ofClearShapeUnion();
    }
    ofFill();
    ofSetLineWidth(1);
}
