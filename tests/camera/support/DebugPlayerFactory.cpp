// Test programs stand in for the application: every user gets a plain debug player.
#include "ofxDepthCamera.h"

ofxDepthCamera_Player* ofxDepthCamera::createPlayer() { return new ofxDepthCamera_Player(); }
