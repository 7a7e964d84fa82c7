#pragma once
// A line of text: a panel's header. It only takes room (its height is the
// ink height of "1" in its font); this program never draws text.

#include <string>

#include "ofxUIWidget.h"

class ofxUILabel : public ofxUIWidget {
public:
    // size: which of the panel's label fonts (0 large, 1 medium, 2 small).
    ofxUILabel(float width, std::string label, int size, float height);

    const std::string& getLabel() const { return label; }
    int getSize() const { return size; }

private:
    std::string label;
    int size;
};
