#pragma once
// Frame sharing with other programs.
#include "ofxSyphonServer.h"
