/*
 * Declares the application object the frame loop drives. Set-up builds five monitor panels, a
 * 256-sample noise buffer, a moving graph, two samples and a frame server, and gives each of the
 * four style slots a scale and translation. update refreshes the noise and fetches the kit's band
 * array into bands. draw lays a veil and then the four styles, each under its slot's translation
 * and scale. Key presses rewrite the slot fields, switch clearing and swap samples, and exit takes
 * the panels off the kit's events and frees them.
 */
#pragma once

#include "Spectrum01.h"
#include "Spectrum02.h"
#include "Spectrum03.h"
#include "Spectrum04.h"
#include "ofMain.h"
#include "ofxSyphon.h"
#include "ofxUI.h"

class ofApp : public ofBaseApp {
public:
    void setup() override;
    void update() override;
    void draw() override;
    void exit() override;

    void windowResized(int w, int h) override;
    void keyPressed(int key) override;
    void keyReleased(int key) override;
    void mouseMoved(int x, int y) override;
    void mouseDragged(int x, int y, int button) override;
    void mousePressed(int x, int y, int button) override;
    void mouseReleased(int x, int y, int button) override;
    void mouseEntered(int x, int y) override;
    void mouseExited(int x, int y) override;
    void dragEvent(ofDragInfo dragInfo) override;
    void gotMessage(ofMessage msg) override;

    // Registered once on each panel's newGUIEvent, at priority 200.
    void guiEvent(ofxUIEventArgs& e);

    // The monitor panels and the noise they show; created in setup, freed in exit.
    ofxUISuperCanvas* waveformCanvas;
    ofxUISuperCanvas* waveformCanvas2;
    ofxUISuperCanvas* spectrumCanvas;
    ofxUISuperCanvas* spectrumCanvas2;
    ofxUISuperCanvas* graphCanvas;
    // 256 samples, each strictly between 0 and 1; update refills them with noise over (index /
    // 100, time).
    float* noiseBuffer;
    ofxUIMovingGraph* movingGraph;  // owned by graphCanvas

    ofSoundPlayer loopSound;
    float* bands;  // the kit's spectrum array, fetched every update
    // Band count requested from the kit; set-up sets 56, and each style draws one shape per band.
    int bandCount;
    ofSoundPlayer glitchSound;

    // The four style slots: style, uniform scale, translation.
    Spectrum01 style1;
    // Set-up gives slot 1 scale 1 at (400, 120); the a, s, d, f, t and z keys each rewrite some of
    // the twelve slot fields and leave the rest as they were.
    float scale1;
    float translateX1;
    float translateY1;

    Spectrum02 style2;
    float scale2;
    float translateX2;
    float translateY2;

    Spectrum03 style3;
    float scale3;
    float translateX3;
    float translateY3;

    Spectrum04 style4;
    float scale4;
    float translateX4;
    float translateY4;

    // Named ScreenOutput before its first publish.
    ofxSyphonServer syphonServer;
};
