#pragma once
// The kit's persistent off-screen frame (internal to the kit's runner).
//
// Every frame is drawn into one framebuffer object of the window's size: a
// 4-sample colour RGBA8 renderbuffer and a depth 24 / stencil 8 renderbuffer
// (single-sample where the driver offers no 4-sample storage, with one
// warning line). Its contents survive the buffer swap, which is what trails
// need. At the swap it is resolved onto the window's back buffer. Read-back
// resolves it into a single-sample framebuffer turned upside down, so that
// glReadPixels hands out the top row first.
//
// Without framebuffer objects at all (a driver without
// ARB_framebuffer_object) the frame is the window's back buffer itself, with
// one warning line: drawing works, trails are not promised.
//
// Main thread only, with the window's GL context current.

#include <cstddef>

#include "ofFrameCapture.h"

namespace of::kit {

class GlFrame {
public:
    GlFrame() = default;
    ~GlFrame();
    GlFrame(const GlFrame&) = delete;
    GlFrame& operator=(const GlFrame&) = delete;

    // Picks the storage the driver offers; logs one warning per fallback.
    void init();
    // Allocates the frame for width x height pixels (contents undefined;
    // the caller clears). Reallocation only when the size changes.
    void allocate(int width, int height);
    // Binds the frame for drawing and reading.
    void bind();
    // Resolves the frame onto the window's back buffer and leaves the frame
    // bound again; the caller swaps in between via the callback-free pair
    // present() / bind().
    void present();
    // The read-back of ofFrameCapture.h.
    bool read(void* dst, int width, int height, std::size_t stride, PixelOrder order);
    // Frees every GL object (the context must still be current).
    void release();

    int width() const { return w; }
    int height() const { return h; }
    int samples() const { return sampleCount; }
    bool offscreen() const { return useFbo; }

private:
    void allocateMain();
    void allocateRead();
    void freeMain();
    void freeRead();

    bool useFbo = false;
    int wantSamples = 0;
    int sampleCount = 0;
    int w = 0, h = 0;

    unsigned fbo = 0, colorRb = 0, depthRb = 0;
    // Read-back: a single-sample resolve target (and, where the driver refuses
    // to flip while resolving, a second one to flip into).
    unsigned readFbo = 0, readRb = 0, flipFbo = 0, flipRb = 0;
    int readW = 0, readH = 0;
    int flipInResolve = -1;  // -1 unknown, 1 works, 0 refused by the driver
};

// The frame of the open window, made anew first if the window has a new
// size since; null when there is none.
GlFrame* currentFrame();

}  // namespace of::kit
