#pragma once
// Several cameras, one wall: where two cameras' pictures overlap on the screen a person seen by
// both is drawn once, as the union of what the cameras see of them. Every pixel of the union
// gets the silhouette's translucent white once, and the bright outline shows only on the
// union's edge (each camera's outlines are kept off the other cameras' shapes).

#include "ofTypes.h"

#include <vector>

class SitePlacement;

struct SilhouetteGroup {
    const SitePlacement* placement;                     // where this camera's pixels land in the scene
    std::vector<const std::vector<ofPoint>*> outlines;  // its counting users' outlines, camera pixels
};

// Inside the scene-space block (the scene's pixels over the window), like drawSilhouettes.
void drawSilhouetteUnion(const std::vector<SilhouetteGroup>& groups);
