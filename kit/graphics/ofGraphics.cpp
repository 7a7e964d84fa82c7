/*
 * Keeps the drawing state in file-level variables and forwards each call to the current renderer
 * when one is installed; with none, setters still update the state and draw calls do nothing. The
 * style stack lives only here: ofPushStyle sends nothing to the renderer, and ofPopStyle re-sends
 * the whole restored style.
 */
#include "ofGraphics.h"

#include <vector>

namespace {

of::kit::Renderer* renderer = nullptr;
ofStyle currentStyle;
std::vector<ofStyle> styleStack;
ofColor backgroundColor{0, 0, 0, 255};
bool backgroundAuto = true;

// Sends colour, fill and line width, so after a pop the renderer matches the restored style in all
// three.
void applyStyle(const ofStyle& style) {
    if (!renderer) return;
    renderer->setColor(style.color);
    renderer->setFill(style.filled);
    renderer->setLineWidth(style.lineWidth);
}

}  // namespace

namespace of::kit {

Renderer* currentRenderer() { return renderer; }

// Returns the old renderer so the caller can put it back later, as ScopedRecordingRenderer does.
Renderer* setCurrentRenderer(Renderer* next) {
    Renderer* previous = renderer;
    renderer = next;
    return previous;
}

void resetStyle() {
    // Resets only the kit's state; the renderer is not told, so its own settings stay until the
    // next setter.
    currentStyle = ofStyle{};
    styleStack.clear();
}

}  // namespace of::kit

void ofSetColor(const ofColor& color) {
    currentStyle.color = color;
    if (renderer) renderer->setColor(color);
}
void ofSetColor(int r, int g, int b) { ofSetColor(ofColor(r, g, b, 255)); }
void ofSetColor(int r, int g, int b, int a) { ofSetColor(ofColor(r, g, b, a)); }
// Keeps the colour's r, g and b and replaces only alpha.
void ofSetColor(const ofColor& color, int alpha) { ofSetColor(ofColor(color.r, color.g, color.b, alpha)); }
void ofSetColor(int gray) { ofSetColor(ofColor(gray, gray, gray, 255)); }

void ofFill() {
    currentStyle.filled = true;
    if (renderer) renderer->setFill(true);
}
void ofNoFill() {
    currentStyle.filled = false;
    if (renderer) renderer->setFill(false);
}
bool ofGetFill() { return currentStyle.filled; }

void ofSetLineWidth(float width) {
    currentStyle.lineWidth = width;
    if (renderer) renderer->setLineWidth(width);
}

void ofPushStyle() { styleStack.push_back(currentStyle); }
void ofPopStyle() {
    // Popping an empty stack changes nothing and sends nothing to the renderer.
    if (styleStack.empty()) return;
    currentStyle = styleStack.back();
    styleStack.pop_back();
    applyStyle(currentStyle);
}
const ofStyle& ofGetStyle() { return currentStyle; }

void ofPushMatrix() {
    if (renderer) renderer->pushMatrix();
}
void ofPopMatrix() {
    if (renderer) renderer->popMatrix();
}
void ofTranslate(float x, float y, float z) {
    if (renderer) renderer->translate(x, y, z);
}
void ofScale(float x, float y, float z) {
    if (renderer) renderer->scale(x, y, z);
}

void ofDrawRectangle(float x, float y, float w, float h) {
    if (renderer) renderer->drawRectangle(x, y, w, h);
}
void ofDrawCircle(float x, float y, float radius) {
    if (renderer) renderer->drawCircle(x, y, radius);
}
void ofDrawLine(float x1, float y1, float x2, float y2) {
    if (renderer) renderer->drawLine(x1, y1, x2, y2);
}
void ofDrawTriangle(float x1, float y1, float x2, float y2, float x3, float y3) {
    if (renderer) renderer->drawTriangle(x1, y1, x2, y2, x3, y3);
}
void ofDrawPolyline(const ofVec2f* points, std::size_t count, bool closed) {
    // An empty point list is dropped here, so renderers never see a count of 0.
    if (renderer && count > 0) renderer->drawPolyline(points, count, closed);
}

void ofBackground(const ofColor& color) {
    // Stored even without a renderer, so ofGetBackgroundColor reflects the last call either way.
    backgroundColor = color;
    if (renderer) renderer->clear(color);
}
void ofBackground(int brightness, int alpha) { ofBackground(ofColor(brightness, brightness, brightness, alpha)); }
void ofBackground(int r, int g, int b, int a) { ofBackground(ofColor(r, g, b, a)); }
ofColor ofGetBackgroundColor() { return backgroundColor; }
void ofSetBackgroundAuto(bool automatic) { backgroundAuto = automatic; }
bool ofGetBackgroundAuto() { return backgroundAuto; }
