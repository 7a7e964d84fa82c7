#include "Spectrum02.h"

#include "ofMain.h"

void Spectrum02::setup(float x, float y) {
    originX = x;
    originY = y;
}

// Discs centred on the base line; the negative radius draws the same disc.
void Spectrum02::draw(float* values, int count, float width, float height) {
    for (int i = 0; i < count; i++) {
        float x = ofMap(i, 0, count, originX, originX + width, false);
        int green = static_cast<int>(ofMap(i, 0, count, 30, 255, false));
        ofSetColor(0, green, 255);
        float size = ((-values[i] * height) * (i + 1)) / 15;
        ofDrawCircle(x, height, size);
    }
}
