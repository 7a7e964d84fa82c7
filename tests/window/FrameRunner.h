#pragma once
// Runs a few frames of the kit's real window and main loop in this process
// and keeps what readFramePixels returned at the end of each frame's draw.
// Each run opens its own window (ofSetupOpenGL) and ends with ofRunApp's
// shutdown, so several runs may follow each other in one process.

#include <cstdint>
#include <functional>
#include <vector>

#include "Frame.h"
#include "ofMain.h"
#include "ofFrameCapture.h"

namespace test {

using testsupport::Frame;

struct FrameScript {
    std::function<void()> setup;
    std::function<void(int frame)> update;
    std::function<void(int frame)> draw;
    // Frames to run; the run also ends when stop returns true after a frame.
    int frames = 1;
    std::function<bool(int frame)> stop;
};

class ScriptApp : public ofBaseApp {
public:
    ScriptApp(const FrameScript& script, std::vector<Frame>& out) : script(script), out(out) {}
    void setup() override {
        if (script.setup) script.setup();
    }
    void update() override {
        if (script.update) script.update(frame);
    }
    void draw() override {
        if (script.draw) script.draw(frame);
        Frame f;
        f.width = ofGetWidth();
        f.height = ofGetHeight();
        f.pixels.assign(std::size_t(f.width) * f.height * 4, 0x5a);
        of::kit::readFramePixels(f.pixels.data(), f.width, f.height, std::size_t(f.width) * 4,
                                 of::kit::PixelOrder::BGRA);
        out.push_back(std::move(f));
        ++frame;
        if (frame >= script.frames || (script.stop && script.stop(frame - 1))) ofRequestClose();
    }

private:
    const FrameScript& script;
    std::vector<Frame>& out;
    int frame = 0;
};

// One window of 1280x720, the default style and background, the script's frames.
inline std::vector<Frame> runFrames(const FrameScript& script) {
    std::vector<Frame> frames;
    ofSetBackgroundAuto(true);
    ofBackground(0, 255);
    of::kit::resetStyle();
    ofSetupOpenGL(1280, 720, OF_WINDOW);
    ofRunApp(new ScriptApp(script, frames));
    return frames;
}

inline std::vector<Frame> drawOnce(std::function<void()> draw) {
    FrameScript script;
    script.draw = [draw](int) { draw(); };
    return runFrames(script);
}

}  // namespace test
