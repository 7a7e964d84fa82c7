#include "Spectrum01.h"

#include "ofMain.h"

void Spectrum01::setup(float x, float y) {
    originX = x;
    originY = y;
}

// Bars standing on the base line, one band wide, rising by the size term.
void Spectrum01::draw(float* values, int count, float width, float height) {
    for (int i = 0; i < count; i++) {
        float x = ofMap(i, 0, count, originX, originX + width, false);
        int red = static_cast<int>(ofMap(i, 0, count, 255, 30, false));
        int blue = static_cast<int>(ofMap(i, 0, count, 30, 255, false));
        ofSetColor(red, 0, blue);
        float size = ((-values[i] * height) * (i + 1)) / 10;
        ofDrawRectangle(x, height, width / count, size);
    }
}
