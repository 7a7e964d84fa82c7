/*
 * Keeps a rolling copy of values that addPoint extends and trims, and draws it as a line over the
 * back rectangle.
 */
#include "ofxUIMovingGraph.h"

#include "ofxUIGraphPoints.h"

ofxUIMovingGraph::ofxUIMovingGraph(float width, float height, std::vector<float> values, int size, float minimum,
                                   float maximum, std::string widgetName)
    : ofxUIWidget(std::move(widgetName)), buffer(std::move(values)), bufferSize(size > 0 ? size : 0), min(minimum),
      max(maximum) {
    rect.width = width;
    rect.height = height;
}

void ofxUIMovingGraph::addPoint(float value) {
    buffer.push_back(value);
    if (buffer.size() >= static_cast<std::size_t>(bufferSize)) buffer.erase(buffer.begin());
}

void ofxUIMovingGraph::drawBack() { drawBackRectangle(); }

void ofxUIMovingGraph::drawFill() {
    // The slots are the window size, not the current count. With bufferSize 5 and three values,
    // the points sit at 0, 1/4 and 1/2 of the width.
    ofxUIGraphPoints(buffer.data(), buffer.size(), static_cast<std::size_t>(bufferSize), rect, min, max, points);
    ofxUIDrawGraphLine(points, colorFill, 2);
}
