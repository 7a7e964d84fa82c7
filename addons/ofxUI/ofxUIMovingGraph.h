#pragma once
// A rolling line graph over its own copy of the values, oldest first, the
// newest at the right end.

#include <string>
#include <vector>

#include "ofRenderer.h"
#include "ofxUIWidget.h"

class ofxUIMovingGraph : public ofxUIWidget {
public:
    ofxUIMovingGraph(float width, float height, std::vector<float> buffer, int bufferSize, float min, float max,
                     std::string name);

    // Appends value; once the window then holds bufferSize values or more, the
    // oldest goes. Starting full, the window stays at bufferSize.
    void addPoint(float value);

    // A filled rectangle in the back colour.
    void drawBack() override;
    // A line strip 2 wide in the fill colour, one place per window slot.
    void drawFill() override;

    const std::vector<float>& getBuffer() const { return buffer; }

private:
    std::vector<float> buffer;
    int bufferSize;
    float min;
    float max;
    std::vector<ofVec2f> points;
};
