/*
 * Draws the kit's shapes with fixed-function OpenGL. beginFrame sets the projection and blend
 * state from the current style, and every shape becomes an array of x,y floats passed to
 * drawVertices. The fill flag picks filled or outlined primitives. Filled polylines take a stencil
 * path that leaves the stencil clear.
 */
#include "GlRenderer.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "ofGraphics.h"

namespace of::kit {

namespace {

constexpr int kCircleSides = 20;

// Corners of the unit circle at 20 equal steps, starting at angle 0.
struct UnitCircle {
    float x[kCircleSides];
    float y[kCircleSides];
    UnitCircle() {
        for (int k = 0; k < kCircleSides; ++k) {
            // Angles step by 18 degrees; with y pointing down on screen, k = 5 gives (0, 1), the
            // point below the centre.
            double a = 2.0 * M_PI * k / kCircleSides;
            x[k] = float(std::cos(a));
            y[k] = float(std::sin(a));
        }
    }
};

// Built on first use and shared by every circle, so drawCircle computes no sines or cosines.
const UnitCircle& unitCircle() {
    static const UnitCircle circle;
    return circle;
}

}  // namespace

void GlRenderer::setColor(const ofColor& c) { glColor4ub(c.r, c.g, c.b, c.a); }

void GlRenderer::setFill(bool filled) { fill = filled; }

// Zero or negative widths fall back to 1.
void GlRenderer::setLineWidth(float width) { glLineWidth(width > 0 ? width : 1.0f); }

void GlRenderer::pushMatrix() {
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
}

void GlRenderer::popMatrix() {
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void GlRenderer::translate(float x, float y, float z) {
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(x, y, z);
}

void GlRenderer::scale(float x, float y, float z) {
    glMatrixMode(GL_MODELVIEW);
    glScalef(x, y, z);
}

void GlRenderer::pushAttributes() {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
}

void GlRenderer::popAttributes() {
    glPopClientAttrib();
    glPopAttrib();
}

void GlRenderer::clear(const ofColor& c) {
    // Maps 0..255 to 0..1; a channel of 128 becomes about 0.502.
    glClearColor(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
    glClearDepth(1.0);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void GlRenderer::beginFrame(int width, int height) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Bottom is height and top is 0, so y grows downwards: in a 640 x 480 frame, (0, 480) is the
    // bottom-left corner.
    glOrtho(0.0, double(width), double(height), 0.0, -1000.0, 1000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_POLYGON_SMOOTH);
    glDisable(GL_POINT_SMOOTH);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

    const ofStyle& style = ofGetStyle();
    setColor(style.color);
    setFill(style.filled);
    setLineWidth(style.lineWidth);
}

void GlRenderer::drawVertices(unsigned mode, const float* xy, int count) {
    // Unbinds any array buffer, so the pointer below is read as a client address and not as an
    // offset into a buffer.
    if (GLEW_VERSION_1_5) glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, xy);
    glDrawArrays(mode, 0, count);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void GlRenderer::drawRectangle(float x, float y, float w, float h) {
    const float v[8] = {x, y, x + w, y, x + w, y + h, x, y + h};
    drawVertices(fill ? GL_TRIANGLE_FAN : GL_LINE_LOOP, v, 4);
}

void GlRenderer::drawCircle(float x, float y, float radius) {
    const UnitCircle& unit = unitCircle();
    float v[2 * kCircleSides];
    for (int k = 0; k < kCircleSides; ++k) {
        v[2 * k] = x + radius * unit.x[k];
        v[2 * k + 1] = y + radius * unit.y[k];
    }
    drawVertices(fill ? GL_TRIANGLE_FAN : GL_LINE_LOOP, v, kCircleSides);
}

void GlRenderer::drawLine(float x1, float y1, float x2, float y2) {
    const float v[4] = {x1, y1, x2, y2};
    drawVertices(GL_LINES, v, 2);
}

void GlRenderer::drawTriangle(float x1, float y1, float x2, float y2, float x3, float y3) {
    const float v[6] = {x1, y1, x2, y2, x3, y3};
    drawVertices(fill ? GL_TRIANGLES : GL_LINE_LOOP, v, 3);
}

void GlRenderer::drawPolyline(const ofVec2f* points, std::size_t count, bool closed) {
    if (count == 0) return;
    const std::size_t floats = 2 * count;
    if (scratch.size() < floats) scratch.resize(floats);
    // The bounding box tracked here becomes the cover quad of the filled path.
    float minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
    for (std::size_t i = 0; i < count; ++i) {
        scratch[2 * i] = points[i].x;
        scratch[2 * i + 1] = points[i].y;
        minX = std::min(minX, points[i].x);
        maxX = std::max(maxX, points[i].x);
        minY = std::min(minY, points[i].y);
        maxY = std::max(maxY, points[i].y);
    }

    if (!fill) {
        drawVertices(closed ? GL_LINE_LOOP : GL_LINE_STRIP, scratch.data(), int(count));
        return;
    }
    // Outlines draw from one point up; a fill needs at least three points.
    if (count < 3) return;

    // Odd-winding fill through stencil bit 0; the stencil is zero before and after.
    GLboolean stencilWasOn = glIsEnabled(GL_STENCIL_TEST);
    glEnable(GL_STENCIL_TEST);
    glStencilMask(0x01);

    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glStencilFunc(GL_ALWAYS, 0, 0x01);
    // With colour writes off, every fan triangle from point 0 inverts bit 0 under it. A pixel
    // covered an odd number of times ends set, so a notch in a concave shape, covered twice, ends
    // clear.
    glStencilOp(GL_KEEP, GL_KEEP, GL_INVERT);
    drawVertices(GL_TRIANGLE_FAN, scratch.data(), int(count));

    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Paints only where bit 0 is set and writes zero there, so the stencil is clear again once the
    // cover quad is drawn.
    glStencilFunc(GL_NOTEQUAL, 0, 0x01);
    glStencilOp(GL_KEEP, GL_KEEP, GL_ZERO);
    const float cover[8] = {minX, minY, maxX, minY, maxX, maxY, minX, maxY};
    drawVertices(GL_TRIANGLE_FAN, cover, 4);

    // Mask, function and operation end at these fixed values; only the stencil test's on/off state
    // is put back as it was.
    glStencilMask(0xFF);
    glStencilFunc(GL_ALWAYS, 0, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    if (!stencilWasOn) glDisable(GL_STENCIL_TEST);
}

}  // namespace of::kit
