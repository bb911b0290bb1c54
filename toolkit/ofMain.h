#pragma once
// Everything the application uses from the toolkit.

#include <GL/gl.h>

#include "ofAppBaseWindow.h"
#include "ofAppRunner.h"
#include "ofBaseApp.h"
#include "ofGraphics.h"
#include "ofImage.h"
#include "ofLog.h"
#include "ofMath.h"
#include "ofSoundPlayer.h"
#include "ofTypes.h"
#include "ofUtils.h"
#include "ofWindowServices.h"
