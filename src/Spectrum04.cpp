#include "Spectrum04.h"

#include "ofMain.h"

void Spectrum04::setup(float x, float y) {
    originX = x;
    originY = y;
}

// Translucent triangles: the first corner on the base line at twice the band
// position, the other two driven by the size term.
void Spectrum04::draw(float* values, int count, float width, float height) {
    for (int i = 0; i < count; i++) {
        float x = ofMap(i, 0, count, originX, originX + width, false);
        int red = static_cast<int>(ofMap(i, 0, count, 30, 255, false));
        int blue = static_cast<int>(ofMap(i, 0, count, 0, 255, false));
        ofSetColor(red, 0, blue, 200);
        float size = ((values[i] * height) * (i + 1)) / 10;
        ofDrawTriangle(2 * x, height, size, width / count, height / 2, size);
    }
}
