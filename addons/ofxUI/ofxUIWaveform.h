#pragma once
// A line through the samples of a buffer that the widget reads (never owns)
// each time it draws.

#include <string>
#include <vector>

#include "ofRenderer.h"
#include "ofxUIWidget.h"

class ofxUIWaveform : public ofxUIWidget {
public:
    ofxUIWaveform(float width, float height, float* buffer, int bufferSize, float min, float max,
                  std::string name);

    // Back rectangle and a line across its middle, in the back colour.
    void drawBack() override;
    // An open line 1.5 wide through the samples, in the fill colour.
    void drawFill() override;

    float* getBuffer() const { return buffer; }
    int getBufferSize() const { return bufferSize; }

protected:
    // The samples mapped onto the rectangle, in window pixels.
    const std::vector<ofVec2f>& samplePoints();

    float* buffer;
    int bufferSize;
    float min;
    float max;
    std::vector<ofVec2f> points;  // kept to spare an allocation per frame
};
