#pragma once
// Runs a few frames of the kit's real window and main loop in this process
// and keeps what readFramePixels returned at the end of each frame's draw.
// Each run opens its own window (ofSetupOpenGL) and ends with ofRunApp's
// shutdown, so several runs may follow each other in one process.

#include <cstdint>
#include <functional>
#include <vector>

#include "ofMain.h"
#include "ofFrameCapture.h"

namespace test {

struct Pixel {
    int r, g, b, a;
    bool operator==(const Pixel&) const = default;
};

struct Frame {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bgra;  // top row first
    Pixel at(int x, int y) const {
        const uint8_t* p = &bgra[(std::size_t(y) * width + x) * 4];
        return {p[2], p[1], p[0], p[3]};
    }
};

inline std::ostream& operator<<(std::ostream& os, const Pixel& p) {
    return os << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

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
        f.bgra.assign(std::size_t(f.width) * f.height * 4, 0x5a);
        of::kit::readFramePixels(f.bgra.data(), f.width, f.height, std::size_t(f.width) * 4,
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
