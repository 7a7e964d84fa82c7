/*
 * Builds a 211-square panel with a text header. Header presses start a drag, and a quick second
 * press minifies or restores the panel. A press stores the grab offset that dragging uses, and any
 * release ends the drag.
 */
#include "ofxUISuperCanvas.h"

#include <algorithm>

#include "ofTime.h"

namespace {
constexpr float panelSize = 211;
constexpr const char* fontName = "sans-serif";
constexpr int fontSizes[3] = {10, 8, 6};
}  // namespace

ofxUISuperCanvas::ofxUISuperCanvas(std::string title, int size)
    : ofxUICanvas(0, 0, panelSize, panelSize), normalHeight(panelSize) {
    // All three sizes are loaded; size outside 0..2 is clamped to the nearest.
    for (int i = 0; i < 3; ++i) fonts[i].load(fontName, fontSizes[i]);
    const int index = std::clamp(size, 0, 2);
    // Without the font (ofTrueTypeFont has said so) the header is as high as
    // the font's size in pixels, near what "1" would measure.
    float height = fonts[index].stringHeight("1");
    if (height <= 0) height = static_cast<float>(fontSizes[index]);
    canvasTitle = new ofxUILabel(innerWidth(), std::move(title), index, height);
    addWidget(canvasTitle);
}

ofxUISuperCanvas::~ofxUISuperCanvas() = default;

void ofxUISuperCanvas::setMinified(bool value) {
    minified = value;
    for (ofxUIWidget* widget : widgets) {
        if (widget != canvasTitle) widget->setVisible(!minified);
    }
    const ofxUIRectangle* header = canvasTitle->getRect();
    // Minified height ends one margin under the header: a header at y 4 that is 10 high, with
    // padding 4, gives 18. Restoring goes back to the 211 set at construction.
    rect.height = minified ? header->y + header->height + padding : normalHeight;
}

void ofxUISuperCanvas::onMousePressed(ofMouseEventArgs& args) {
    if (!canvasTitle->getRect()->inside(args.x, args.y)) return;
    dragging = true;
    hitX = args.x - rect.getX();
    hitY = args.y - rect.getY();
    const float now = ofGetElapsedTimef();
    if (now - lastHitTime < doubleClickTime) {
        toggleMinified();
        // A switching press leaves lastHitTime at the earlier press, so the next gap is still
        // measured from that press.
        triggerEvent(this);
    } else {
        lastHitTime = now;
    }
}

void ofxUISuperCanvas::onMouseDragged(ofMouseEventArgs& args) {
    if (!dragging) return;
    rect.x = args.x - hitX;
    rect.y = args.y - hitY;
}

void ofxUISuperCanvas::onMouseReleased(ofMouseEventArgs&) { dragging = false; }
