/*
 * Draws a waveform's samples as a filled area over the back rectangle.
 */
#include "ofxUISpectrum.h"

#include "ofGraphics.h"

void ofxUISpectrum::drawBack() { drawBackRectangle(); }

void ofxUISpectrum::drawFill() {
    const auto& line = samplePoints();
    // Without samples there is no area to close, so only the back rectangle shows.
    if (line.empty()) return;
    const float left = rect.getX();
    const float bottom = rect.getY() + rect.height;
    area.clear();
    area.push_back({left, bottom});
    area.insert(area.end(), line.begin(), line.end());
    area.push_back({left + rect.width, bottom});
    ofFill();
    ofSetColor(colorFill);
    ofDrawPolyline(area.data(), area.size(), true);
}
