#pragma once
// Everything the application uses from the toolkit. No GL: the toolkit is the only code
// that calls it.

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
