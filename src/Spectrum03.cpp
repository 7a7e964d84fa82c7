#include "Spectrum03.h"

#include "ofMain.h"

void Spectrum03::setup(float x, float y) {
    originX = x;
    originY = y;
}

// Lines from the base line to one shared vertical x = width / count; the far
// end's y is the size term itself, measured from y = 0.
void Spectrum03::draw(float* values, int count, float width, float height) {
    for (int i = 0; i < count; i++) {
        float x = ofMap(i, 0, count, originX, originX + width, false);
        int red = static_cast<int>(ofMap(i, 0, count, 30, 255, false));
        ofSetColor(red, 0, 100);
        float size = ((values[i] * height) * (i + 1)) / 8;
        ofDrawLine(x, height, width / count, size);
    }
}
