#pragma once
// The base of everything a panel holds, panels included: a name, a rectangle
// relative to the owner, a visible flag and the seven colours. Of the colours
// only back and fill are ever drawn; the others are kept because a panel hands
// all seven to each widget it adds. Main thread only.

#include <string>

#include "ofColor.h"
#include "ofxUIRectangle.h"

class ofxUIWidget {
public:
    ofxUIWidget() = default;
    explicit ofxUIWidget(std::string name) : name(std::move(name)) {}
    virtual ~ofxUIWidget() = default;
    ofxUIWidget(const ofxUIWidget&) = delete;
    ofxUIWidget& operator=(const ofxUIWidget&) = delete;

    // Back first, then the content in the fill colour.
    virtual void draw();
    virtual void drawBack() {}
    virtual void drawFill() {}

    const std::string& getName() const { return name; }

    ofxUIRectangle* getRect() { return &rect; }
    const ofxUIRectangle* getRect() const { return &rect; }

    // The owner; its rectangle becomes the origin of this one.
    void setParent(ofxUIWidget* owner);
    ofxUIWidget* getParent() const { return parent; }

    void setPadding(float value) { padding = value; }
    float getPadding() const { return padding; }

    void setVisible(bool value) { visible = value; }
    bool isVisible() const { return visible; }

    virtual void setColorBack(ofColor color) { colorBack = color; }
    virtual void setColorOutline(ofColor color) { colorOutline = color; }
    virtual void setColorOutlineHighlight(ofColor color) { colorOutlineHighlight = color; }
    virtual void setColorFill(ofColor color) { colorFill = color; }
    virtual void setColorFillHighlight(ofColor color) { colorFillHighlight = color; }
    virtual void setColorPadded(ofColor color) { colorPadded = color; }
    virtual void setColorPaddedOutline(ofColor color) { colorPaddedOutline = color; }

    ofColor& getColorBack() { return colorBack; }
    ofColor& getColorOutline() { return colorOutline; }
    ofColor& getColorOutlineHighlight() { return colorOutlineHighlight; }
    ofColor& getColorFill() { return colorFill; }
    ofColor& getColorFillHighlight() { return colorFillHighlight; }
    ofColor& getColorPadded() { return colorPadded; }
    ofColor& getColorPaddedOutline() { return colorPaddedOutline; }

protected:
    // A filled rectangle of the widget's size in its back colour.
    void drawBackRectangle();

    std::string name;
    ofxUIRectangle rect;
    ofxUIWidget* parent = nullptr;
    float padding = 0;
    bool visible = true;

    ofColor colorBack{0, 0, 0, 100};
    ofColor colorOutline{255, 255, 255, 100};
    ofColor colorOutlineHighlight{255, 255, 255, 200};
    ofColor colorFill{255, 255, 255, 200};
    ofColor colorFillHighlight{255, 255, 255, 255};
    ofColor colorPadded{0, 0, 0, 100};
    ofColor colorPaddedOutline{255, 255, 255, 100};
};
