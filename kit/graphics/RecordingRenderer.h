#pragma once
// A renderer that draws nothing and records every call, with its arguments and
// the transform in force, for tests that need exact values.

#include <string>
#include <vector>

#include "ofRenderer.h"

namespace of::kit {

// Translation and scale only: a point (x, y) lands on (tx + sx * x, ty + sy * y).
struct Transform {
    float tx = 0, ty = 0, tz = 0;
    float sx = 1, sy = 1, sz = 1;
    bool operator==(const Transform&) const = default;
};

struct RecordedCall {
    std::string name;          // "setColor", "drawRectangle", ...
    std::vector<float> args;   // in call order; a colour as r, g, b, a
    Transform transform;       // the transform when the call was made
    std::vector<ofVec2f> points;  // drawPolyline only
};

class RecordingRenderer : public Renderer {
public:
    void setColor(const ofColor& c) override;
    void setFill(bool filled) override;
    void setLineWidth(float width) override;
    void pushMatrix() override;
    void popMatrix() override;
    void translate(float x, float y, float z) override;
    void scale(float x, float y, float z) override;
    void pushAttributes() override;
    void popAttributes() override;
    void clear(const ofColor& c) override;
    void drawRectangle(float x, float y, float w, float h) override;
    void drawCircle(float x, float y, float radius) override;
    void drawLine(float x1, float y1, float x2, float y2) override;
    void drawTriangle(float x1, float y1, float x2, float y2, float x3, float y3) override;
    void drawPolyline(const ofVec2f* points, std::size_t count, bool closed) override;

    std::vector<RecordedCall> calls;
    // Only the calls with one of these names (all when empty).
    std::vector<RecordedCall> only(std::initializer_list<const char*> names) const;

private:
    void record(const char* name, std::vector<float> args);
    Transform current;
    std::vector<Transform> stack;
};

// Installs a recording renderer for the lifetime of the object.
class ScopedRecordingRenderer {
public:
    ScopedRecordingRenderer();
    ~ScopedRecordingRenderer();
    RecordingRenderer renderer;

private:
    Renderer* previous;
};

}  // namespace of::kit
