// Dragging and minifying panels by their header, on a controlled clock.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "PanelTestSupport.h"
#include "ofTime.h"

namespace {

// Counts the calls of the panel's widget event and keeps the widget the last call carried, so a
// test can check that a minify reports once and names the panel.
struct GuiListener {
    void guiEvent(ofxUIEventArgs& args) {
        ++calls;
        widget = args.widget;
    }
    int calls = 0;
    ofxUIWidget* widget = nullptr;
};

// Each test runs on a test clock that reads now, so presses fall at chosen seconds; TearDown
// passes nullptr so the clock is not left pointing at a dead fixture.
class PanelMouse : public ::testing::Test {
protected:
    void SetUp() override { of::kit::setTestClock(&now); }
    void TearDown() override { of::kit::setTestClock(nullptr); }

    // Every sample of buffer is 0.5, so the waveform is a flat line across the middle of its
    // graph.
    std::unique_ptr<ofxUISuperCanvas> waveformPanel(int x, int y) {
        auto panel = std::make_unique<ofxUISuperCanvas>("", 1);
        panel->setPosition(x, y);
        panel->setColorFill(ofColor(200, 0, 255, 255));
        panel->setColorBack(ofColor(0, 0));
        panel->addWaveform("WAVEFORM", buffer.data(), 256, 0, 1, -1);
        return panel;
    }

    // One full click on the header at the given second: the release lands 20 pixels in from the
    // header's left, at half its height.
    void pressAt(double seconds, ofxUISuperCanvas& panel) {
        now = seconds;
        uitest::pressHeader(panel);
        const ofxUIRectangle* header = panel.getCanvasTitle()->getRect();
        uitest::release(header->getX() + 20, header->getY() + header->height / 2);
    }

    // Seconds the test clock reports; written before each press that matters.
    double now = 0;
    std::vector<float> buffer = std::vector<float>(256, 0.5f);
};

}  // namespace

TEST_F(PanelMouse, DragFollowsTheMouseAtThePressOffsetUntilRelease) {
    auto panel = waveformPanel(10, 150);
    const float headerY = panel->getCanvasTitle()->getRect()->getY() + 1;
    uitest::press(30, headerY);  // offset (20, headerY - 150)
    uitest::drag(530, headerY + 300);
    // The panel keeps the press offset: 530 − 20 = 510, and headerY + 300 − (headerY − 150) = 450.
    EXPECT_FLOAT_EQ(panel->getRect()->getX(), 510);
    EXPECT_FLOAT_EQ(panel->getRect()->getY(), 450);
    uitest::drag(-100, headerY - 500);  // nothing keeps it inside the window
    // Same offset: −100 − 20 = −120 and headerY − 500 − (headerY − 150) = −350.
    EXPECT_FLOAT_EQ(panel->getRect()->getX(), -120);
    EXPECT_FLOAT_EQ(panel->getRect()->getY(), -350);
    uitest::release(-100, headerY - 500);
    // After the release, dragging no longer moves the panel.
    uitest::drag(700, 700);
    EXPECT_FLOAT_EQ(panel->getRect()->getX(), -120);

    // A press below the header, on the graph, starts nothing.
    panel->setPosition(10, 150);
    uitest::press(50, 200);
    uitest::drag(500, 500);
    EXPECT_FLOAT_EQ(panel->getRect()->getX(), 10);
    EXPECT_FLOAT_EQ(panel->getRect()->getY(), 150);
}

TEST_F(PanelMouse, SecondHeaderPressSoonAfterTheFirstMinifies) {
    struct Case {
        const char* what;
        double first;
        double second;
        bool minified;
    };
    // Only the pair 0.2 s apart minifies; every other pair is 0.5 s or more apart, including the
    // pairs that begin near the clock's zero.
    const Case cases[] = {
        {"0.2 s apart", 10.0, 10.2, true},
        {"0.5 s apart", 10.0, 10.5, false},
        {"right after start-up", 0.0, 0.5, false},
        {"first press right after start-up alone", 0.1, 5.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto panel = waveformPanel(10, 150);
        GuiListener app;
        ofAddListener(panel->newGUIEvent, &app, &GuiListener::guiEvent, 200);
        pressAt(c.first, *panel);
        EXPECT_FALSE(panel->isMinified());
        pressAt(c.second, *panel);
        EXPECT_EQ(panel->isMinified(), c.minified);
        // The widget event fires only when the panel switches, and it carries the panel itself; a
        // plain press sends nothing.
        EXPECT_EQ(app.calls, c.minified ? 1 : 0);
        if (c.minified) {
            EXPECT_EQ(app.widget, panel.get());
        }
    }
}

TEST_F(PanelMouse, SwitchingPressDoesNotCountAsTheLastPress) {
    auto panel = waveformPanel(10, 150);
    pressAt(1.0, *panel);
    pressAt(1.2, *panel);  // switches; the last press that counts stays at 1.0
    ASSERT_TRUE(panel->isMinified());
    pressAt(1.5, *panel);  // 0.5 s after 1.0: no switch, becomes the last press
    EXPECT_TRUE(panel->isMinified());
    // 1.7 is 0.2 s after 1.5, the press that counted, so the panel switches back.
    pressAt(1.7, *panel);
    EXPECT_FALSE(panel->isMinified());
}

TEST_F(PanelMouse, MinifiedShowsOnlyTheHeaderAndRestoredShowsTheGraphWhereDragged) {
    of::kit::ScopedRecordingRenderer rec;
    auto panel = waveformPanel(10, 150);
    const ofxUIRectangle* header = panel->getCanvasTitle()->getRect();
    pressAt(1.0, *panel);
    pressAt(1.2, *panel);
    ASSERT_TRUE(panel->isMinified());

    uitest::fireDraw();
    EXPECT_TRUE(rec.renderer.only({"drawPolyline"}).empty());
    const auto minifiedRects = rec.renderer.only({"drawRectangle"});
    ASSERT_EQ(minifiedRects.size(), 1u);  // the background only, shrunk to the header
    // The background's fourth argument ends 4 pixels below the header's bottom.
    EXPECT_FLOAT_EQ(minifiedRects[0].args[3], header->y + header->height + 4);

    // Drag the minified panel, then restore it.
    now = 2.0;
    uitest::pressHeader(*panel);
    uitest::drag(header->getX() + 20 + 300, header->getY() + header->height / 2 + 100);
    uitest::release(0, 0);
    // The press was 20 pixels into the header, and the drag moves it 300 right and 100 down: 10 +
    // 300 = 310 and 150 + 100 = 250.
    EXPECT_FLOAT_EQ(panel->getRect()->getX(), 310);
    EXPECT_FLOAT_EQ(panel->getRect()->getY(), 250);
    pressAt(2.2, *panel);
    ASSERT_FALSE(panel->isMinified());

    rec.renderer.calls.clear();
    uitest::fireDraw();
    const auto lines = rec.renderer.only({"drawPolyline"});
    ASSERT_EQ(lines.size(), 1u);
    // The line starts 4 pixels in from the panel's x (310 + 4), and 0.5 puts it 32 pixels down,
    // the middle of a 64-pixel graph.
    EXPECT_FLOAT_EQ(lines[0].points.front().x, 314);
    EXPECT_FLOAT_EQ(lines[0].points.front().y, uitest::graphTop(*panel) + 32);
    // Restored, the background again takes the full panel height of 211.
    EXPECT_FLOAT_EQ(rec.renderer.only({"drawRectangle"})[0].args[3], 211);
}

// Both panels sit at (1100, 200), so their headers overlap and one press and drag reaches both.
TEST_F(PanelMouse, StackedPanelsMoveAndSwitchTogether) {
    of::kit::ScopedRecordingRenderer rec;
    std::vector<float> zeros(256, 0.0f);
    ofxUISuperCanvas fourth("", 1);
    fourth.setPosition(1100, 200);
    fourth.setColorFill(ofColor(150, 255));
    fourth.setColorBack(ofColor(0, 0));
    fourth.addSpectrum("SPECTRUM2", buffer.data(), 256, 0, 1, 64);
    ofxUISuperCanvas fifth("", 1);
    fifth.addMovingGraph("MOVING2", zeros, 256, 0, 1, 64);
    fifth.setPosition(1100, 200);
    fifth.setColorBack(ofColor(0, 0));

    now = 3.0;
    uitest::pressHeader(fourth);
    uitest::drag(1000, 300);
    uitest::release(1000, 300);
    EXPECT_EQ(fourth.getRect()->getX(), fifth.getRect()->getX());
    EXPECT_EQ(fourth.getRect()->getY(), fifth.getRect()->getY());
    EXPECT_NE(fourth.getRect()->getX(), 1100);

    // Drawn in order of construction: the fifth over the fourth.
    uitest::fireDraw();
    const auto lines = rec.renderer.only({"drawPolyline"});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].args, (std::vector<float>{1, 1}));  // area of the fourth
    EXPECT_EQ(lines[1].args, (std::vector<float>{0, 0}));  // line of the fifth
    EXPECT_FLOAT_EQ(lines[0].points[1].x, lines[1].points[0].x);

    // 0.2 s after the drag's press at 3.0, so this click minifies both panels.
    pressAt(3.2, fourth);  // one press, on their common header
    EXPECT_TRUE(fourth.isMinified());
    EXPECT_TRUE(fifth.isMinified());
}
