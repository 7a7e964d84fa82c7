#pragma once
// The kit's drawing calls. They go to the current renderer (ofRenderer.h) and
// keep the kit's drawing style, which ofPushStyle/ofPopStyle save and restore.
// Main thread only.

#include "ofColor.h"
#include "ofRenderer.h"

// The default style: filled, rectangles by their corner, 20-sided circles,
// line width 1, alpha blending, no depth test.
struct ofStyle {
    ofColor color{255, 255, 255, 255};
    bool filled = true;
    float lineWidth = 1;
};

void ofSetColor(int r, int g, int b);
void ofSetColor(int r, int g, int b, int a);
void ofSetColor(const ofColor& color);
void ofSetColor(const ofColor& color, int alpha);
void ofSetColor(int gray);

void ofFill();
void ofNoFill();
bool ofGetFill();
void ofSetLineWidth(float width);

void ofPushStyle();
void ofPopStyle();
const ofStyle& ofGetStyle();

void ofPushMatrix();
void ofPopMatrix();
void ofTranslate(float x, float y, float z = 0);
void ofScale(float x, float y, float z = 1);

void ofDrawRectangle(float x, float y, float w, float h);
void ofDrawCircle(float x, float y, float radius);
void ofDrawLine(float x1, float y1, float x2, float y2);
void ofDrawTriangle(float x1, float y1, float x2, float y2, float x3, float y3);
// An open line strip (filled: the polygon the points enclose).
void ofDrawPolyline(const ofVec2f* points, std::size_t count, bool closed = false);

// Background colour: sets it and clears colour and depth at once.
void ofBackground(int brightness, int alpha = 255);
void ofBackground(int r, int g, int b, int a = 255);
void ofBackground(const ofColor& color);
ofColor ofGetBackgroundColor();
// Whether each frame starts with a clear to the background colour; read by the
// main loop at the start of the next frame.
void ofSetBackgroundAuto(bool automatic);
bool ofGetBackgroundAuto();

namespace of::kit {
// Back to the default style, without a renderer call (tests, start-up).
void resetStyle();
}
