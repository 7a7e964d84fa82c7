// Panels drawn into a real frame of the kit's window, read back as pixels.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ofAppRunner.h"
#include "ofBaseApp.h"
#include "ofFrameCapture.h"
#include "ofGraphics.h"
#include "ofxUI.h"

namespace {

struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    const std::uint8_t* at(int x, int y) const { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

class PanelApp : public ofBaseApp {
public:
    explicit PanelApp(Pixels& out) : out(out) {}

    void setup() override {
        ofBackground(0, 0, 0, 255);
        buffer.assign(256, 0.5f);
        waveform = new ofxUISuperCanvas("", 1);
        waveform->setPosition(10, 150);
        waveform->setColorFill(ofColor(200, 0, 255, 255));
        waveform->setColorBack(ofColor(0, 0));
        waveform->addWaveform("WAVEFORM", buffer.data(), 256, 0, 1, -1);
        area = new ofxUISuperCanvas("", 1);
        area->setPosition(10, 450);
        area->setColorFill(ofColor(0, 255, 0, 255));
        area->setColorBack(ofColor(0, 0));
        area->addSpectrum("SPECTRUM", buffer.data(), 256, 0, 1, 64);
        // After the panels, which draw at 200.
        ofAddListener(ofEvents().draw, this, &PanelApp::capture, 300);
    }

    void capture(ofEventArgs&) {
        if (++frames < 3) return;
        out.width = ofGetWidth();
        out.height = ofGetHeight();
        out.rgba.resize(static_cast<std::size_t>(out.width) * out.height * 4);
        of::kit::readFramePixels(out.rgba.data(), out.width, out.height, static_cast<std::size_t>(out.width) * 4,
                                 of::kit::PixelOrder::RGBA);
        ofRemoveListener(ofEvents().draw, this, &PanelApp::capture, 300);
        ofRequestClose();
    }

    void exit() override {
        delete waveform;
        delete area;
    }

private:
    Pixels& out;
    std::vector<float> buffer;
    ofxUISuperCanvas* waveform = nullptr;
    ofxUISuperCanvas* area = nullptr;
    int frames = 0;
};

// The colour, or the colour dimmed over black where multisampling covers a
// pixel in part (a thin line astride two rows).
bool tinted(const std::uint8_t* p, int r, int g, int b) {
    const int top = std::max({r, g, b});
    const float k = static_cast<float>(std::max({p[0], p[1], p[2]})) / static_cast<float>(top);
    auto close = [k](int got, int want) { return std::abs(static_cast<float>(got) - k * static_cast<float>(want)) <= 25; };
    return k >= 0.4f && close(p[0], r) && close(p[1], g) && close(p[2], b);
}
bool black(const std::uint8_t* p) { return (p[0] | p[1] | p[2]) == 0; }

}  // namespace

TEST(PanelWindow, LinesAndAreasShowAndNothingOfThePanelElse) {
    Pixels pixels;
    ofSetupOpenGL(1280, 720, OF_WINDOW);
    ofRunApp(new PanelApp(pixels));
    ASSERT_EQ(pixels.width, 1280);
    ASSERT_EQ(pixels.height, 720);

    // Find the waveform's row: the one violet row in column 100 of the panel.
    int violetRows = 0;
    int lineRow = -1;
    for (int y = 150; y < 150 + 211; ++y) {
        if (tinted(pixels.at(100, y), 200, 0, 255)) {
            ++violetRows;
            lineRow = y;
        }
    }
    ASSERT_GE(violetRows, 1);
    EXPECT_LE(violetRows, 3);  // a line 1.5 wide
    // 0.5 lies on the middle of a 64-pixel graph below a small header.
    EXPECT_GT(lineRow, 150 + 8 + 32 - 2);
    EXPECT_LT(lineRow, 150 + 8 + 16 + 32 + 2);
    // The line spans the widget, 203 pixels from x = 14.
    EXPECT_TRUE(tinted(pixels.at(16, lineRow), 200, 0, 255));
    EXPECT_TRUE(tinted(pixels.at(215, lineRow), 200, 0, 255));
    EXPECT_TRUE(black(pixels.at(225, lineRow)));

    // The area fills the graph's lower half in green and nothing above it.
    int greenRows = 0;
    int firstGreen = -1;
    for (int y = 450; y < 450 + 211; ++y) {
        if (tinted(pixels.at(100, y), 0, 255, 0)) {
            if (firstGreen < 0) firstGreen = y;
            ++greenRows;
        }
    }
    EXPECT_NEAR(greenRows, 32, 2);
    EXPECT_NEAR(firstGreen - 450, lineRow - 150, 1);

    // No background, frame or text of either panel: everything else is black.
    int lit = 0;
    for (int y = 0; y < 720; ++y) {
        for (int x = 0; x < 1280; ++x) {
            const std::uint8_t* p = pixels.at(x, y);
            const bool onLine = y >= lineRow - 1 && y <= lineRow + 1 && x >= 13 && x <= 218;
            const bool inArea = y >= firstGreen - 1 && y < firstGreen + greenRows + 1 && x >= 13 && x <= 218;
            if (!onLine && !inArea && !black(p)) ++lit;
        }
    }
    EXPECT_EQ(lit, 0);
}
