#pragma once
// Everything an application of the kit uses.

#include "ofAppRunner.h"
#include "ofBaseApp.h"
#include "ofColor.h"
#include "ofDataPath.h"
#include "ofEvent.h"
#include "ofEvents.h"
#include "ofGraphics.h"
#include "ofLog.h"
#include "ofMath.h"
#include "ofSoundPlayer.h"
#include "ofTime.h"
#include "ofTrueTypeFont.h"
