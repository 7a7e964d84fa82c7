/*
 * Turns a run of values into window-pixel points across a rectangle and draws them as an open
 * line. Each graph widget calls these functions on every draw.
 */
#include "ofxUIGraphPoints.h"

#include "ofGraphics.h"
#include "ofMath.h"

void ofxUIGraphPoints(const float* values, std::size_t count, std::size_t slots, const ofxUIRectangle& rect,
                      float min, float max, std::vector<ofVec2f>& points) {
    points.clear();
    // A null buffer leaves points empty, and the line drawer then draws nothing.
    if (values == nullptr) return;
    const float left = rect.getX();
    const float top = rect.getY();
    const float bottom = top + rect.getHeight();
    // One slot puts its only point on the left edge instead of dividing by zero.
    const float steps = slots > 1 ? static_cast<float>(slots - 1) : 1.0f;
    points.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // With left 10, width 100 and 5 slots, value 2 lands at 10 + 2 * 100 / 4 = 60.
        const float x = left + static_cast<float>(i) * rect.getWidth() / steps;
        points.push_back({x, ofMap(values[i], min, max, bottom, top, true)});
    }
}

void ofxUIDrawGraphLine(const std::vector<ofVec2f>& points, const ofColor& color, float width) {
    if (points.empty()) return;
    ofNoFill();
    ofSetColor(color);
    ofSetLineWidth(width);
    ofDrawPolyline(points.data(), points.size(), false);
    ofSetLineWidth(1);
}
