#pragma once
// The window's renderer: fixed-function OpenGL 2.1, drawing into whatever
// framebuffer is bound (the kit's off-screen frame, see kit/app/GlFrame.h).
//
// Shapes go through client-side vertex arrays from a member buffer, so no
// drawing call allocates once the buffer has grown to the largest polyline.
// Filled polylines (concave allowed, odd winding) use the stencil buffer:
// a triangle fan inverts stencil bit 0, then a cover quad paints where the bit
// is set and clears it again, so the stencil is all zero between calls.
//
// Main thread only, with the window's GL context current.

#include <vector>

#include "ofRenderer.h"

namespace of::kit {

class GlRenderer : public Renderer {
public:
    GlRenderer() = default;

    void setColor(const ofColor& color) override;
    void setFill(bool filled) override;
    void setLineWidth(float width) override;

    void pushMatrix() override;
    void popMatrix() override;
    void translate(float x, float y, float z) override;
    void scale(float x, float y, float z) override;

    void pushAttributes() override;
    void popAttributes() override;

    void clear(const ofColor& color) override;

    void drawRectangle(float x, float y, float w, float h) override;
    void drawCircle(float x, float y, float radius) override;
    void drawLine(float x1, float y1, float x2, float y2) override;
    void drawTriangle(float x1, float y1, float x2, float y2, float x3, float y3) override;
    void drawPolyline(const ofVec2f* points, std::size_t count, bool closed) override;

    // Frame start: the screen projection for a width x height frame (one unit
    // one pixel, (0,0) top-left, y down, modelview identity) and the GL state
    // of the default style (blending on, source alpha / one minus source alpha
    // on all four channels, no depth test, no smoothing, no culling, no
    // texturing), with the colour, fill and line width of the kit's current style.
    void beginFrame(int width, int height);

    bool filled() const { return fill; }

private:
    void drawVertices(unsigned mode, const float* xy, int count);

    bool fill = true;
    std::vector<float> scratch;  // reused by drawPolyline
};

}  // namespace of::kit
