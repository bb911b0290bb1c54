#pragma once
// The scene's player: the user's outline as a translucent white shape with a bright border,
// drawn in camera space (640 x 480) whatever box it is given.

#include "ofxDepthCamera_Player.h"

class SilhouettePlayer : public ofxDepthCamera_Player {
public:
    void draw(int x, int y, int w, int h) override;
};
