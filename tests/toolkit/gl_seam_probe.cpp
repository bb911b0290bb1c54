// Built only by the tests below, never with the project. Everything the scene, the particles
// and the camera's players include, then one GL call: GL must not be reachable from here, so
// with GL_CALL defined this file does not compile. Without it, it must.

#include "BackgroundFader.h"
#include "CameraView.h"
#include "Flake.h"
#include "MediaLibrary.h"
#include "ParticleSystem.h"
#include "SilhouettePlayer.h"
#include "SimpleParticle.h"
#include "Snowfall.h"
#include "ofAppGlutWindow.h"
#include "ofAppNullWindow.h"
#include "ofGraphicsSetup.h"
#include "ofMain.h"
#include "ofxCvContourFinder.h"
#include "ofxCvGrayscaleImage.h"
#include "ofxDepthCamera.h"
#include "ofxDepthCamera_Player.h"
#include "ofxDirList.h"
#include "ofxThread.h"
#include "testApp.h"

void drawLikeTheScene() {
    ofPushMatrix();
    ofCircle(1, 2, 3);
#ifdef GL_CALL
    glBegin(GL_QUADS);
#endif
    ofPopMatrix();
}
