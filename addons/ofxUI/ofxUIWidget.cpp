/*
 * Gives every widget its back-then-fill draw, its link to an owner's rectangle and the shared back
 * rectangle.
 */
#include "ofxUIWidget.h"

#include "ofGraphics.h"

void ofxUIWidget::draw() {
    drawBack();
    drawFill();
}

void ofxUIWidget::setParent(ofxUIWidget* owner) {
    parent = owner;
    // A null owner detaches the rectangle, so its x and y are window pixels again.
    rect.parent = owner ? owner->getRect() : nullptr;
}

void ofxUIWidget::drawBackRectangle() {
    ofFill();
    ofSetColor(colorBack);
    ofDrawRectangle(rect.getX(), rect.getY(), rect.width, rect.height);
}
