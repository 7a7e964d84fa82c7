#pragma once
// The point mapping and line shared by the waveform, the area graph and the
// moving graph.

#include <cstddef>
#include <vector>

#include "ofColor.h"
#include "ofRenderer.h"
#include "ofxUIRectangle.h"

// Value i lands at x = left + i * width / (slots - 1), its height mapped from
// [min, max] onto the bottom..top edge of rect and clamped to the edges.
// slots is the number of places across (the buffer or window size), which may
// exceed count. Replaces the contents of points.
void ofxUIGraphPoints(const float* values, std::size_t count, std::size_t slots, const ofxUIRectangle& rect,
                      float min, float max, std::vector<ofVec2f>& points);

// An open, unfilled line through the points, width wide; the width goes back to 1.
void ofxUIDrawGraphLine(const std::vector<ofVec2f>& points, const ofColor& color, float width);
