/*
 * Sizes a header label. The base is initialised first, so it copies text as the name before label
 * moves it.
 */
#include "ofxUILabel.h"

ofxUILabel::ofxUILabel(float width, std::string text, int fontSize, float height)
    : ofxUIWidget(text), label(std::move(text)), size(fontSize) {
    rect.width = width;
    rect.height = height;
}
