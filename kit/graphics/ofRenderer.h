#pragma once
// The one interface that every drawing call of the kit goes through. The
// window draws with the OpenGL renderer; tests install the recording renderer
// to see every call with its arguments and the transform in force.
//
// Main thread only; the OpenGL renderer needs the window's context current.

#include <cstddef>
#include <memory>

#include "ofColor.h"

struct ofVec2f {
    float x = 0;
    float y = 0;
};

namespace of::kit {

class Renderer {
public:
    virtual ~Renderer() = default;

    // Style: the colour of the following shapes, fill or outline, line width.
    virtual void setColor(const ofColor& color) = 0;
    virtual void setFill(bool filled) = 0;
    virtual void setLineWidth(float width) = 0;

    // Transform: a stack of model-view matrices over the screen projection.
    virtual void pushMatrix() = 0;
    virtual void popMatrix() = 0;
    virtual void translate(float x, float y, float z) = 0;
    virtual void scale(float x, float y, float z) = 0;

    // Saves and restores the GL state that panels change (blending, depth test,
    // line width, ...). The kit's own style stack is kept in ofGraphics.
    virtual void pushAttributes() = 0;
    virtual void popAttributes() = 0;

    // Clears colour and depth of the current frame to the colour.
    virtual void clear(const ofColor& color) = 0;

    // Shapes in the current style and transform.
    virtual void drawRectangle(float x, float y, float w, float h) = 0;
    virtual void drawCircle(float x, float y, float radius) = 0;
    virtual void drawLine(float x1, float y1, float x2, float y2) = 0;
    virtual void drawTriangle(float x1, float y1, float x2, float y2, float x3, float y3) = 0;
    // Filled: the polygon's inside (concave allowed); outline: a line strip,
    // closed back to the first point when closed is set.
    virtual void drawPolyline(const ofVec2f* points, std::size_t count, bool closed) = 0;
};

// The renderer in use. Null before ofSetupOpenGL unless a test installed one.
Renderer* currentRenderer();
// Installs a renderer (tests) and returns the previous one. Not owned.
Renderer* setCurrentRenderer(Renderer* renderer);

}  // namespace of::kit
