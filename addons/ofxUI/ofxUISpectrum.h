#pragma once
// A waveform drawn as a filled area: from the bottom-left corner through the
// samples to the bottom-right corner, closed along the bottom edge.

#include "ofxUIWaveform.h"

class ofxUISpectrum : public ofxUIWaveform {
public:
    using ofxUIWaveform::ofxUIWaveform;

    // The back rectangle only, in the back colour.
    void drawBack() override;
    void drawFill() override;

private:
    std::vector<ofVec2f> area;
};
