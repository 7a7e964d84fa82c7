// What a panel draws, call by call, through the recording renderer.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "PanelTestSupport.h"

using uitest::call;
using uitest::callText;
using uitest::graphTop;
using uitest::graphY;

namespace {

// Only these renderer calls are compared; `only` filters the recording by name, so anything else
// the renderer records leaves the expected sequences unchanged.
const std::initializer_list<const char*> drawingCalls = {"setColor",      "setFill",   "setLineWidth",
                                                         "drawRectangle", "drawLine",  "drawPolyline",
                                                         "pushAttributes", "popAttributes"};

// A buffer with the edge cases in known places and a ramp elsewhere.
std::vector<float> knownBuffer() {
    // Ramp value i / 255, so sample 255 is exactly 1; the first five samples are then overwritten
    // with the cases the graph must place on its edges and middle.
    std::vector<float> b(256);
    for (int i = 0; i < 256; ++i) b[i] = static_cast<float>(i) / 255.0f;
    b[0] = 0.0f;
    b[1] = 1.0f;
    b[2] = 0.5f;
    b[3] = -0.5f;  // below the range: bottom edge
    b[4] = 2.0f;   // above the range: top edge
    return b;
}

std::unique_ptr<ofxUISuperCanvas> panelAt(int x, int y, ofColor fill, ofColor back) {
    auto panel = std::make_unique<ofxUISuperCanvas>("", 1);
    panel->setPosition(x, y);
    panel->setColorFill(fill);
    panel->setColorBack(back);
    return panel;
}

// Checks each point against a 203 x 64 graph: x advances 203 / 255 per sample, so 256 samples span
// the width exactly (sample 255 lands on left + 203), and y comes from graphY, which clamps values
// outside [0, 1] to the edges.
void expectGraphPoints(const std::vector<ofVec2f>& points, const std::vector<float>& values, float left,
                       float top) {
    ASSERT_EQ(points.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_NEAR(points[i].x, left + static_cast<float>(i) * 203.0f / 255.0f, 1e-3) << "point " << i;
        EXPECT_NEAR(points[i].y, graphY(values[i], top, 64), 1e-3) << "point " << i;
    }
}

}  // namespace

TEST(PanelDrawing, WaveformPanelDrawsBackgroundThenWidgetBackThenOpenLine) {
    of::kit::ScopedRecordingRenderer rec;
    std::vector<float> buffer = knownBuffer();
    auto panel = panelAt(10, 150, ofColor(200, 0, 255, 255), ofColor(10, 20, 30, 40));
    // A height of -1 gives the default graph height of 64, as the layout cases below confirm.
    panel->addWaveform("WAVEFORM", buffer.data(), 256, 0.0f, 1.0f, -1);
    // Read after the widget is added: the panel's y plus the header's bottom plus the 4-pixel
    // padding.
    const float top = graphTop(*panel);

    uitest::fireDraw();

    const auto calls = rec.renderer.only(drawingCalls);
    // The panel rectangle at 10, 150 is 211 square, the widget starts 4 pixels inside at x 14 and
    // is 203 wide, so its middle line runs from 14 to 217 at top + 32.
    const std::vector<std::string> expected = {
        call("pushAttributes", {}),
        call("setLineWidth", {1}),
        call("setFill", {1}),
        call("setColor", {10, 20, 30, 40}),  // the back colour, never the fill
        call("drawRectangle", {10, 150, 211, 211}),
        call("setFill", {1}),
        call("setColor", {10, 20, 30, 40}),
        call("drawRectangle", {14, top, 203, 64}),
        call("drawLine", {14, top + 32, 217, top + 32}),
        call("setFill", {0}),
        call("setColor", {200, 0, 255, 255}),
        call("setLineWidth", {1.5}),
        call("drawPolyline", {0, 0}),  // open, not filled
        call("setLineWidth", {1}),
        call("popAttributes", {}),
        // ofPopStyle puts the kit's defaults back
        call("setColor", {255, 255, 255, 255}),
        call("setFill", {1}),
        call("setLineWidth", {1}),
    };
    EXPECT_EQ(callText(calls), expected);

    // The polyline's points are not part of callText, so they are checked separately against the
    // buffer.
    const auto lines = rec.renderer.only({"drawPolyline"});
    ASSERT_EQ(lines.size(), 1u);
    expectGraphPoints(lines[0].points, buffer, 14, top);
    EXPECT_FLOAT_EQ(lines[0].points[0].y, top + 64);   // 0 on the bottom edge
    EXPECT_FLOAT_EQ(lines[0].points[1].y, top);        // 1 on the top edge
    EXPECT_FLOAT_EQ(lines[0].points[2].y, top + 32);   // 0.5 on the middle line
    EXPECT_FLOAT_EQ(lines[0].points[3].y, top + 64);   // below: bottom edge
    EXPECT_FLOAT_EQ(lines[0].points[4].y, top);        // above: top edge
    EXPECT_FLOAT_EQ(lines[0].points[255].x, 14 + 203); // last sample on the right edge
}

TEST(PanelDrawing, AreaGraphIsAFilledPolygonClosedAlongTheBottom) {
    struct Case {
        const char* what;
        float value;
    };
    // A value of -1 marks the ramp case, which uses knownBuffer instead of a constant buffer.
    for (const Case& c : {Case{"all zero: no height", 0.0f}, Case{"all one: the whole rectangle", 1.0f},
                          Case{"ramp", -1.0f}}) {
        SCOPED_TRACE(c.what);
        of::kit::ScopedRecordingRenderer rec;
        std::vector<float> buffer = c.value >= 0 ? std::vector<float>(256, c.value) : knownBuffer();
        // ofColor(0, 0) is grey 0 with alpha 0, which is recorded as 0, 0, 0, 0 for both the panel
        // and the widget back.
        auto panel = panelAt(10, 450, ofColor(0, 255, 0, 255), ofColor(0, 0));
        panel->addSpectrum("SPECTRUM", buffer.data(), 256, 0.0f, 1.0f, 64);
        const float top = graphTop(*panel);

        uitest::fireDraw();

        const auto calls = callText(rec.renderer.only(drawingCalls));
        // background, widget back (a rectangle, no middle line), area in the fill colour
        const std::vector<std::string> head = {
            call("pushAttributes", {}),          call("setLineWidth", {1}),
            call("setFill", {1}),                call("setColor", {0, 0, 0, 0}),
            call("drawRectangle", {10, 450, 211, 211}), call("setFill", {1}),
            call("setColor", {0, 0, 0, 0}),      call("drawRectangle", {14, top, 203, 64}),
            call("setFill", {1}),                call("setColor", {0, 255, 0, 255}),
            call("drawPolyline", {1, 1}),        call("popAttributes", {}),
        };
        ASSERT_GE(calls.size(), head.size());
        EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + head.size()), head);

        const auto polys = rec.renderer.only({"drawPolyline"});
        ASSERT_EQ(polys.size(), 1u);
        const auto& pts = polys[0].points;
        // 258 points are the 256 samples plus two closing points on the bottom edge: one at the
        // left corner before the first sample and one at the right corner after the last.
        ASSERT_EQ(pts.size(), 258u);
        EXPECT_FLOAT_EQ(pts.front().x, 14);
        EXPECT_FLOAT_EQ(pts.front().y, top + 64);
        EXPECT_FLOAT_EQ(pts.back().x, 14 + 203);
        EXPECT_FLOAT_EQ(pts.back().y, top + 64);
        // Without the two corner points, the samples follow the same placement as the open
        // waveform line.
        expectGraphPoints(std::vector<ofVec2f>(pts.begin() + 1, pts.end() - 1), buffer, 14, top);
    }
}

TEST(PanelDrawing, MovingGraphKeepsItsWindowAndDrawsBackRectThenTwoWideLine) {
    of::kit::ScopedRecordingRenderer rec;
    // The fifth panel's order: widget first, then position and back colour,
    // so the graph keeps the default widget colours.
    auto panel = std::make_unique<ofxUISuperCanvas>("", 1);
    std::vector<float> initial(256, 0.0f);
    // The graph takes a copy of the vector, so the later write to initial[0] must not appear; the
    // first addPoint shows front still at 0.
    ofxUIMovingGraph* graph = panel->addMovingGraph("MOVING2", initial, 256, 0.0f, 1.0f, 64.0f);
    initial[0] = 0.75f;  // the graph has its own copy
    panel->setPosition(1100, 200);
    panel->setColorBack(ofColor(0, 0));

    // Each addPoint drops the oldest sample and appends the new one, keeping 256 samples.
    graph->addPoint(0.5f);
    ASSERT_EQ(graph->getBuffer().size(), 256u);
    EXPECT_FLOAT_EQ(graph->getBuffer().front(), 0.0f);
    EXPECT_FLOAT_EQ(graph->getBuffer().back(), 0.5f);
    // Adding 0 to 299 leaves the last 256 of them, so the front is 300 - 256 = 44 and the back is
    // 299.
    for (int i = 0; i < 300; ++i) graph->addPoint(static_cast<float>(i));
    ASSERT_EQ(graph->getBuffer().size(), 256u);
    EXPECT_FLOAT_EQ(graph->getBuffer().front(), 44.0f);
    EXPECT_FLOAT_EQ(graph->getBuffer().back(), 299.0f);

    // Back to the first frame's window: 255 zeros, then 0.5.
    std::vector<float> window(255, 0.0f);
    window.push_back(0.5f);
    // Adding 256 points replaces the whole window, which restores exactly the 255 zeros and 0.5
    // that the first frame held.
    for (float v : window) graph->addPoint(v);
    const float top = graphTop(*panel);

    uitest::fireDraw();

    const auto calls = callText(rec.renderer.only(drawingCalls));
    const std::vector<std::string> expected = {
        call("pushAttributes", {}),
        call("setLineWidth", {1}),
        call("setFill", {1}),
        call("setColor", {0, 0, 0, 0}),
        call("drawRectangle", {1100, 200, 211, 211}),
        call("setFill", {1}),
        call("setColor", {0, 0, 0, 100}),  // translucent black back
        call("drawRectangle", {1104, top, 203, 64}),
        call("setFill", {0}),
        call("setColor", {255, 255, 255, 200}),  // white line
        call("setLineWidth", {2}),
        call("drawPolyline", {0, 0}),
        call("setLineWidth", {1}),
        call("popAttributes", {}),
    };
    ASSERT_GE(calls.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + expected.size()), expected);

    const auto lines = rec.renderer.only({"drawPolyline"});
    ASSERT_EQ(lines.size(), 1u);
    // The newest sample, 0.5, is the last point, at the right edge on the middle line.
    expectGraphPoints(lines[0].points, window, 1104, top);
    EXPECT_FLOAT_EQ(lines[0].points.back().y, top + 32);  // newest on the middle line, right end
}

// A widget copies the panel's fill and back colours only when it is added; colours set on the
// panel later change the panel alone.
TEST(PanelDrawing, WidgetTakesThePanelColoursOnlyWhenAdded) {
    const ofColor fill(150, 150, 150, 255);
    const ofColor back(0, 0);
    std::vector<float> buffer(256, 0.5f);

    // Coloured first, as panels 1 to 4 are.
    ofxUISuperCanvas early("", 1);
    early.setColorFill(fill);
    early.setColorBack(back);
    ofxUIWidget* colored = early.addSpectrum("SPECTRUM2", buffer.data(), 256, 0, 1, 64);
    EXPECT_EQ(colored->getColorFill(), fill);
    EXPECT_EQ(colored->getColorBack(), back);

    // Coloured after, as the fifth panel is.
    ofxUISuperCanvas late("", 1);
    ofxUIWidget* plain = late.addSpectrum("SPECTRUM2", buffer.data(), 256, 0, 1, 64);
    late.setColorFill(fill);
    late.setColorBack(back);
    // These are the same defaults a new panel has, 255, 255, 255, 200 fill and 0, 0, 0, 100 back.
    EXPECT_EQ(plain->getColorFill(), ofColor(255, 255, 255, 200));
    EXPECT_EQ(plain->getColorBack(), ofColor(0, 0, 0, 100));
    EXPECT_EQ(late.getColorBack(), back);
}

TEST(PanelLayout, GraphHeightsAndPlacement) {
    struct Case {
        const char* kind;
        float passed;
        float expected;
    };
    // A waveform keeps the height it is given and uses 64 for -1; the spectrum and moving graph
    // come out at 64 for both 30 and 64.
    const Case cases[] = {
        {"waveform", -1, 64}, {"waveform", 30, 30}, {"waveform", 64, 64},
        {"spectrum", -1, 64}, {"spectrum", 30, 64}, {"spectrum", 64, 64},
        {"moving", 30, 64},   {"moving", 64, 64},
    };
    std::vector<float> buffer(256, 0.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " height " + std::to_string(c.passed));
        ofxUISuperCanvas panel("", 1);
        EXPECT_FLOAT_EQ(panel.getGlobalGraphHeight(), 64);
        ofxUIWidget* w = nullptr;
        const std::string kind = c.kind;
        if (kind == "waveform") w = panel.addWaveform("W", buffer.data(), 256, 0, 1, c.passed);
        if (kind == "spectrum") w = panel.addSpectrum("S", buffer.data(), 256, 0, 1, c.passed);
        if (kind == "moving") w = panel.addMovingGraph("M", buffer, 256, 0, 1, c.passed);
        ASSERT_NE(w, nullptr);
        const ofxUIRectangle* header = panel.getCanvasTitle()->getRect();
        EXPECT_FLOAT_EQ(w->getRect()->height, c.expected);
        // 211 panel width minus 4 padding on each side gives 203.
        EXPECT_FLOAT_EQ(w->getRect()->width, 203);
        EXPECT_FLOAT_EQ(w->getRect()->x, 4);
        // The graph sits one padding below the header's bottom, the same offset graphTop adds to
        // the panel's y.
        EXPECT_FLOAT_EQ(w->getRect()->y, header->y + header->height + 4);
        EXPECT_EQ(w->getParent(), &panel);
        EXPECT_FLOAT_EQ(w->getPadding(), 4);
    }
}

TEST(PanelLayout, NewPanelIs211SquareAtOriginWithHeaderAtTheMargin) {
    ofxUISuperCanvas panel("", 1);
    const ofxUIRectangle* r = panel.getRect();
    EXPECT_FLOAT_EQ(r->getX(), 0);
    EXPECT_FLOAT_EQ(r->getY(), 0);
    EXPECT_FLOAT_EQ(r->width, 211);
    EXPECT_FLOAT_EQ(r->height, 211);
    // A new panel holds a single widget, its header, which is why the graph added next is the
    // second widget.
    ASSERT_EQ(panel.getWidgets().size(), 1u);
    EXPECT_EQ(panel.getWidgets()[0], panel.getCanvasTitle());
    const ofxUIRectangle* header = panel.getCanvasTitle()->getRect();
    EXPECT_FLOAT_EQ(header->x, 4);
    EXPECT_FLOAT_EQ(header->y, 4);
    EXPECT_FLOAT_EQ(header->width, 203);
    EXPECT_EQ(panel.getColorBack(), ofColor(0, 0, 0, 100));
    EXPECT_EQ(panel.getColorFill(), ofColor(255, 255, 255, 200));
}
