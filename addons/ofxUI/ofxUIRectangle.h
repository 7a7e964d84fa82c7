#pragma once
// A widget's rectangle, kept relative to its owner's rectangle so that moving
// a panel moves everything in it without touching the widgets.

class ofxUIRectangle {
public:
    ofxUIRectangle() = default;
    ofxUIRectangle(float x, float y, float width, float height) : x(x), y(y), width(width), height(height) {}

    // Top-left corner in window pixels.
    float getX() const { return parent ? parent->getX() + x : x; }
    float getY() const { return parent ? parent->getY() + y : y; }
    float getWidth() const { return width; }
    float getHeight() const { return height; }

    // Whether a point in window pixels lies inside (left and top edges included).
    bool inside(float px, float py) const {
        const float left = getX();
        const float top = getY();
        return px >= left && px < left + width && py >= top && py < top + height;
    }

    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    const ofxUIRectangle* parent = nullptr;
};
