/*
 * Records instead of drawing. Each call becomes an entry in calls with its arguments and a copy of
 * a translate-and-scale transform kept here, which pushMatrix and popMatrix save and restore on a
 * stack. ScopedRecordingRenderer installs its renderer through setCurrentRenderer and resets the
 * style, then restores the previous renderer when it is destroyed.
 */
#include "RecordingRenderer.h"

#include "ofGraphics.h"

namespace of::kit {

void RecordingRenderer::record(const char* name, std::vector<float> args) {
    // The transform is copied at record time, so a call made after translate carries the offset
    // that is already updated.
    calls.push_back(RecordedCall{name, std::move(args), current, {}});
}

void RecordingRenderer::setColor(const ofColor& c) {
    record("setColor", {float(c.r), float(c.g), float(c.b), float(c.a)});
}
void RecordingRenderer::setFill(bool filled) { record("setFill", {filled ? 1.0f : 0.0f}); }
void RecordingRenderer::setLineWidth(float width) { record("setLineWidth", {width}); }

void RecordingRenderer::pushMatrix() {
    stack.push_back(current);
    record("pushMatrix", {});
}
void RecordingRenderer::popMatrix() {
    // A pop with nothing pushed leaves the transform as it is, but the pop is still recorded.
    if (!stack.empty()) {
        current = stack.back();
        stack.pop_back();
    }
    record("popMatrix", {});
}
void RecordingRenderer::translate(float x, float y, float z) {
    // The offset is multiplied by the scale in force: after scale(2, 2, 1), translate(10, 0, 0)
    // adds 20 to tx.
    current.tx += current.sx * x;
    current.ty += current.sy * y;
    current.tz += current.sz * z;
    record("translate", {x, y, z});
}
void RecordingRenderer::scale(float x, float y, float z) {
    current.sx *= x;
    current.sy *= y;
    current.sz *= z;
    record("scale", {x, y, z});
}
void RecordingRenderer::pushAttributes() { record("pushAttributes", {}); }
void RecordingRenderer::popAttributes() { record("popAttributes", {}); }
void RecordingRenderer::clear(const ofColor& c) {
    record("clear", {float(c.r), float(c.g), float(c.b), float(c.a)});
}
void RecordingRenderer::drawRectangle(float x, float y, float w, float h) { record("drawRectangle", {x, y, w, h}); }
void RecordingRenderer::drawCircle(float x, float y, float radius) { record("drawCircle", {x, y, radius}); }
void RecordingRenderer::drawLine(float x1, float y1, float x2, float y2) { record("drawLine", {x1, y1, x2, y2}); }
void RecordingRenderer::drawTriangle(float x1, float y1, float x2, float y2, float x3, float y3) {
    record("drawTriangle", {x1, y1, x2, y2, x3, y3});
}
void RecordingRenderer::drawPolyline(const ofVec2f* points, std::size_t count, bool closed) {
    // args hold closed and the kit's fill flag from ofGetFill, not a flag this renderer tracks;
    // the points are copied into the entry that was just pushed.
    record("drawPolyline", {closed ? 1.0f : 0.0f, ofGetFill() ? 1.0f : 0.0f});
    calls.back().points.assign(points, points + count);
}

std::vector<RecordedCall> RecordingRenderer::only(std::initializer_list<const char*> names) const {
    std::vector<RecordedCall> out;
    for (const auto& c : calls) {
        bool keep = names.size() == 0;
        // Compares contents, not pointers; an empty list keeps every call.
        for (const char* n : names) keep = keep || c.name == n;
        if (keep) out.push_back(c);
    }
    return out;
}

ScopedRecordingRenderer::ScopedRecordingRenderer() : previous(setCurrentRenderer(&renderer)) { resetStyle(); }
ScopedRecordingRenderer::~ScopedRecordingRenderer() { setCurrentRenderer(previous); }

}  // namespace of::kit
