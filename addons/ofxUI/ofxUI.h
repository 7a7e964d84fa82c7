#pragma once
// The panel addon: panels with waveform, area-graph and moving-graph widgets.

#include "ofxUICanvas.h"
#include "ofxUIEventArgs.h"
#include "ofxUILabel.h"
#include "ofxUIMovingGraph.h"
#include "ofxUIRectangle.h"
#include "ofxUISpectrum.h"
#include "ofxUISuperCanvas.h"
#include "ofxUIWaveform.h"
#include "ofxUIWidget.h"
