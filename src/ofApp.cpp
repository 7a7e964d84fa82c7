#include "ofApp.h"

namespace {
constexpr int kNoiseSize = 256;
constexpr float kStyleWidth = 200;
constexpr float kStyleHeight = 150;

// One style slot: moved to its place, scaled uniformly, drawn over the bands.
template <class Style>
void drawSlot(Style& style, float scale, float translateX, float translateY, float* bands, int bandCount) {
    ofPushMatrix();
    ofTranslate(translateX, translateY, 0);
    ofScale(scale, scale, 1);
    style.draw(bands, bandCount, kStyleWidth, kStyleHeight);
    ofPopMatrix();
}
}  // namespace

void ofApp::setup() {
    ofBackground(0, 255);
    // Named before the first publish, so receivers never see "Untitled".
    syphonServer.setName("ScreenOutput");

    // Play before setLoop: the channel starts unlooped and setLoop switches the
    // playing channel, so the loop repeats from the end of its first pass.
    loopSound.load("glitchloop01.wav", false);
    loopSound.play();
    loopSound.setLoop(true);

    // Not played: setLoop only records the setting for key t.
    glitchSound.load("glitchT2.wav", false);
    glitchSound.setLoop(true);

    bandCount = 56;
    scale1 = 1;
    scale2 = 1;
    scale3 = 1;
    scale4 = 1;
    translateX1 = 400;
    translateY1 = 120;
    translateX2 = 800;
    translateY2 = 100;
    translateX3 = 800;
    translateY3 = 400;
    translateX4 = 350;
    translateY4 = 400;

    noiseBuffer = new float[kNoiseSize];
    for (int i = 0; i < kNoiseSize; i++) {
        noiseBuffer[i] = ofNoise(static_cast<float>(i / 100.0));
    }

    // Panels 1 to 4 take their colours before their widget, which copies them when added.
    struct PanelSpec {
        ofxUISuperCanvas** canvas;
        const char* widgetName;
        int x;
        int y;
        ofColor fill;
        bool waveform;
        float height;
    };
    const PanelSpec panels[] = {
        {&waveformCanvas, "WAVEFORM", 10, 150, ofColor(200, 0, 255, ofColor::limit()), true, -1},
        {&waveformCanvas2, "WAVEFORM2", 1100, 450, ofColor(255, 0, 0, ofColor::limit()), true, -1},
        {&spectrumCanvas, "SPECTRUM", 10, 450, ofColor(0, 255, 0, ofColor::limit()), false, 64},
        {&spectrumCanvas2, "SPECTRUM2", 1100, 200, ofColor(150, ofColor::limit()), false, 64},
    };
    for (const PanelSpec& p : panels) {
        ofxUISuperCanvas* canvas = new ofxUISuperCanvas("", 1);
        *p.canvas = canvas;
        canvas->setPosition(p.x, p.y);
        canvas->setColorFill(p.fill);
        canvas->setColorBack(ofColor(0, 0));
        if (p.waveform) {
            canvas->addWaveform(p.widgetName, noiseBuffer, kNoiseSize, 0.0, 1.0, p.height);
        } else {
            canvas->addSpectrum(p.widgetName, noiseBuffer, kNoiseSize, 0.0, 1.0, p.height);
        }
        ofAddListener(canvas->newGUIEvent, this, &ofApp::guiEvent, OF_EVENT_ORDER_AFTER_APP);
    }

    // The fifth panel gets its widget first and its colours after, so the graph
    // keeps the addon's default colours: a white line on translucent black.
    std::vector<float> initialValues;
    for (int i = 0; i < kNoiseSize; i++) initialValues.push_back(0.0f);
    graphCanvas = new ofxUISuperCanvas("", 1);
    movingGraph = graphCanvas->addMovingGraph("MOVING2", initialValues, kNoiseSize, 0.0, 1.0, 64.0);
    ofAddListener(graphCanvas->newGUIEvent, this, &ofApp::guiEvent, OF_EVENT_ORDER_AFTER_APP);
    graphCanvas->setPosition(1100, 200);
    graphCanvas->setColorBack(ofColor(0, 0));

    style1.setup(0, 0);
    style2.setup(0, 0);
    style3.setup(0, 0);
    style4.setup(0, 0);

    syphonServer.publishScreen();
    ofSetFrameRate(120);
}

void ofApp::update() {
    // Fed before the refresh, so the graph runs one frame behind the other panels.
    movingGraph->addPoint(noiseBuffer[0]);

    for (int i = 0; i < kNoiseSize; i++) {
        float x = static_cast<float>(i / 100.0);
        float t = ofGetElapsedTimef();
        noiseBuffer[i] = ofNoise(x, t);
    }
    bands = ofSoundGetSpectrum(bandCount);
}

void ofApp::draw() {
    // The veil: invisible on a cleared window; with clearing off (key b) it
    // darkens the old picture by 1/255 a frame into trails.
    ofColor veil(0, ofColor::limit());
    ofSetColor(veil, 1);
    int width = ofGetWidth();
    int height = ofGetHeight();
    ofDrawRectangle(0, 0, static_cast<float>(2 * width), static_cast<float>(2 * height));

    drawSlot(style1, scale1, translateX1, translateY1, bands, bandCount);
    drawSlot(style2, scale2, translateX2, translateY2, bands, bandCount);
    drawSlot(style3, scale3, translateX3, translateY3, bands, bandCount);
    drawSlot(style4, scale4, translateX4, translateY4, bands, bandCount);

    // Before the panels draw: a frame's own panels are never in its picture.
    syphonServer.publishScreen();
}

void ofApp::exit() {
    // The buffer goes last: the first four panels' widgets read it until deleted.
    if (waveformCanvas) delete waveformCanvas;
    if (waveformCanvas2) delete waveformCanvas2;
    if (spectrumCanvas) delete spectrumCanvas;
    if (spectrumCanvas2) delete spectrumCanvas2;
    if (graphCanvas) delete graphCanvas;
    if (noiseBuffer) delete[] noiseBuffer;
}

// Seven separate tests, not a chain; each key writes its own row of the layout.
void ofApp::keyPressed(int key) {
    if (key == 'b') {
        ofSetBackgroundAuto(false);
    }
    if (key == 'a') {
        scale1 = 5; translateX1 = 200; translateY1 = -30;
        scale2 = 1; translateX2 = 800; translateY2 = 100;
        scale3 = 1; translateX3 = 800; translateY3 = 400;
        scale4 = 1; translateX4 = 350; translateY4 = 400;
    }
    if (key == 's') {
        scale1 = 1; translateX1 = 400; translateY1 = 120;
        scale2 = 5; translateX2 = 100; translateY2 = -300;
        scale3 = 1; translateX3 = 800; translateY3 = 400;
        scale4 = 1; translateX4 = 350; translateY4 = 400;
    }
    if (key == 'd') {
        // d and f leave the bars' scale as it was.
        translateX1 = 400; translateY1 = 120;
        scale2 = 1; translateX2 = 800; translateY2 = 100;
        scale3 = 6; translateX3 = 200; translateY3 = -100;
        scale4 = 1; translateX4 = 350; translateY4 = 400;
    }
    if (key == 'f') {
        translateX1 = 400; translateY1 = 120;
        scale2 = 1; translateX2 = 800; translateY2 = 100;
        scale3 = 1; translateX3 = 800; translateY3 = 400;
        scale4 = 5; translateX4 = 0; translateY4 = 0;
    }
    if (key == 'z') {
        scale1 = 1; translateX1 = 400; translateY1 = 120;
        scale2 = 1; translateX2 = 800; translateY2 = 100;
        scale3 = 1; translateX3 = 800; translateY3 = 400;
        scale4 = 1; translateX4 = 350; translateY4 = 400;
    }
    if (key == 't') {
        // The bars keep their place; every auto-repeat restarts the second sample.
        scale1 = 6;
        scale2 = 6; translateX2 = 0; translateY2 = 0;
        scale3 = 6; translateX3 = 0; translateY3 = 0;
        scale4 = 6; translateX4 = 0; translateY4 = 0;
        glitchSound.play();
        loopSound.stop();
    }
}

void ofApp::keyReleased(int key) {
    if (key == 'b') {
        ofSetBackgroundAuto(true);
    }
    if (key == 't') {
        glitchSound.stop();
        loopSound.play();
    }
}

void ofApp::windowResized(int, int) {}
void ofApp::mouseMoved(int, int) {}
void ofApp::mouseDragged(int, int, int) {}
void ofApp::mousePressed(int, int, int) {}
void ofApp::mouseReleased(int, int, int) {}
void ofApp::mouseEntered(int, int) {}
void ofApp::mouseExited(int, int) {}
void ofApp::dragEvent(ofDragInfo) {}
void ofApp::gotMessage(ofMessage) {}
void ofApp::guiEvent(ofxUIEventArgs&) {}
