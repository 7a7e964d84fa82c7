#pragma once

// One of the four spectrum styles: draws every band once in the kit's current
// coordinate system, from originX across the width, on the base line y = h.
class Spectrum02 {
public:
    void setup(float x, float y);
    void draw(float* values, int count, float width, float height);

    float originX;
    float originY;  // stored by setup, read by nothing
};
