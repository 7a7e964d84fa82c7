/*
 * Maps an unowned sample buffer onto the widget's rectangle on every draw, then paints a middle
 * line and the sample line.
 */
#include "ofxUIWaveform.h"

#include "ofGraphics.h"
#include "ofxUIGraphPoints.h"

ofxUIWaveform::ofxUIWaveform(float width, float height, float* samples, int size, float minimum, float maximum,
                             std::string widgetName)
    : ofxUIWidget(std::move(widgetName)), buffer(samples), bufferSize(size > 0 ? size : 0), min(minimum),
      max(maximum) {
    rect.width = width;
    rect.height = height;
}

const std::vector<ofVec2f>& ofxUIWaveform::samplePoints() {
    // The buffer must hold bufferSize floats whenever the widget draws; each sample gets its own
    // slot.
    const auto size = static_cast<std::size_t>(bufferSize);
    ofxUIGraphPoints(buffer, size, size, rect, min, max, points);
    return points;
}

void ofxUIWaveform::drawBack() {
    drawBackRectangle();
    const float x = rect.getX();
    const float y = rect.getY();
    // The middle line uses the back colour that drawBackRectangle left set. A 64-high graph at y
    // 20 gets its line at y 52.
    ofDrawLine(x, y + rect.height * 0.5f, x + rect.width, y + rect.height * 0.5f);
}

void ofxUIWaveform::drawFill() {
    ofxUIDrawGraphLine(samplePoints(), colorFill, 1.5f);
}
