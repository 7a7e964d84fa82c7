#pragma once
// A panel with a header: a press on the header drags the panel, and a second
// press soon after the last one switches it between normal and minified
// (only the header) and fires the widget event with the panel as the widget.

#include <string>

#include "ofTrueTypeFont.h"
#include "ofxUICanvas.h"
#include "ofxUILabel.h"

class ofxUISuperCanvas : public ofxUICanvas {
public:
    // 211 x 211 at (0, 0). size picks the header's font: 0 large, 1 medium, 2 small.
    ofxUISuperCanvas(std::string title, int size);
    ~ofxUISuperCanvas() override;

    ofxUILabel* getCanvasTitle() const { return canvasTitle; }
    bool isMinified() const { return minified; }
    void setMinified(bool value);
    void toggleMinified() { setMinified(!minified); }

    void onMouseDragged(ofMouseEventArgs& args) override;
    void onMousePressed(ofMouseEventArgs& args) override;
    void onMouseReleased(ofMouseEventArgs& args) override;

    // The longest gap between two header presses that still switches, in seconds.
    static constexpr float doubleClickTime = 0.35f;

private:
    ofTrueTypeFont fonts[3];  // large, medium, small
    ofxUILabel* canvasTitle = nullptr;
    float normalHeight;
    bool minified = false;
    bool dragging = false;
    float hitX = 0;
    float hitY = 0;
    // Time of the last header press that did not switch; far in the past at
    // first, so that no press early after start-up switches.
    float lastHitTime = -1e9f;
};
