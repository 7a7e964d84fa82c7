/*
 * Keeps the window's drawing in an offscreen multisampled framebuffer when the context has
 * framebuffer objects, copies it to the window on present(), and reads it back top row first into
 * caller memory on read(). init() decides whether framebuffers are used and how many samples to
 * ask for, allocate() rebuilds them when the size changes, and bind() directs drawing into them;
 * read() lazily builds single-sample targets for resolving and flipping. Without framebuffer
 * objects, presenting does nothing and read() reads the back buffer. Every call issues GL
 * commands, so it needs the window's context current.
 */
#include "GlFrame.h"

#include <GL/glew.h>

#include "ofLog.h"

namespace of::kit {

namespace {

// Scissoring applies to blits; panels may leave it on inside their drawing.
class ScissorOff {
public:
    // Blits are clipped by the scissor test, so it is switched off for this scope and restored on
    // exit only if it was on.
    ScissorOff() : wasOn(glIsEnabled(GL_SCISSOR_TEST)) {
        if (wasOn) glDisable(GL_SCISSOR_TEST);
    }
    ~ScissorOff() {
        if (wasOn) glEnable(GL_SCISSOR_TEST);
    }

private:
    GLboolean wasOn;
};

// Clears errors already queued so that the glGetError after the probe blit reports only that blit;
// bounded at 16 calls.
void drainErrors() {
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

// Reads into dst with the pack state set for the stride; rows as GL gives them.
void readRows(int x, int y, int width, int height, std::size_t stride, PixelOrder order, unsigned char* dst) {
    GLenum format = order == PixelOrder::BGRA ? GL_BGRA : GL_RGBA;
    // GL_PACK_ROW_LENGTH counts pixels, so a stride of 5120 bytes becomes 1280; it is reset to 0
    // afterwards so later pack calls see tightly packed rows.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, int(stride / 4));
    glReadPixels(x, y, width, height, format, GL_UNSIGNED_BYTE, dst);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
}

}  // namespace

GlFrame::~GlFrame() = default;

void GlFrame::init() {
    useFbo = GLEW_VERSION_3_0 || GLEW_ARB_framebuffer_object;
    if (!useFbo) {
        ofLogWarning("ofAppGLFWWindow") << "no framebuffer objects: drawing straight to the window; "
                                           "earlier frames are not kept for trails";
        return;
    }
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // Four samples or none: 0 makes the renderbuffers single-sample.
    wantSamples = maxSamples >= 4 ? 4 : 0;
    if (wantSamples == 0) ofLogWarning("ofAppGLFWWindow") << "no 4-sample multisampling: drawing without it";
}

void GlFrame::allocate(int width, int height) {
    if (width <= 0 || height <= 0) return;
    // The size is recorded even without framebuffer objects, because read() compares against it.
    if (width == w && height == h && (fbo != 0 || !useFbo)) return;
    w = width;
    h = height;
    if (useFbo) allocateMain();
}

void GlFrame::allocateMain() {
    freeMain();
    // Runs at most twice: a multisampled attempt that is not complete is retried once with 0
    // samples.
    for (;;) {
        glGenFramebuffers(1, &fbo);
        glGenRenderbuffers(1, &colorRb);
        glGenRenderbuffers(1, &depthRb);
        glBindRenderbuffer(GL_RENDERBUFFER, colorRb);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, wantSamples, GL_RGBA8, w, h);
        GLint got = 0;
        // The count the driver actually granted, kept in sampleCount only if the framebuffer is
        // complete.
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &got);
        glBindRenderbuffer(GL_RENDERBUFFER, depthRb);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, wantSamples, GL_DEPTH24_STENCIL8, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRb);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRb);
        // One depth-stencil renderbuffer serves both attachment points.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthRb);
        // On success the new framebuffer stays bound, so drawing goes to it.
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
            sampleCount = got;
            return;
        }
        freeMain();
        if (wantSamples > 0) {
            ofLogWarning("ofAppGLFWWindow") << "no 4-sample multisampling: drawing without it";
            wantSamples = 0;
            continue;
        }
        ofLogWarning("ofAppGLFWWindow") << "no usable framebuffer object: drawing straight to the window; "
                                           "earlier frames are not kept for trails";
        // From here on allocate() only records the size and bind() and present() do nothing.
        useFbo = false;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return;
    }
}

void GlFrame::freeMain() {
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (colorRb) glDeleteRenderbuffers(1, &colorRb);
    if (depthRb) glDeleteRenderbuffers(1, &depthRb);
    fbo = colorRb = depthRb = 0;
    sampleCount = 0;
}

void GlFrame::allocateRead() {
    if (readFbo && readW == w && readH == h) return;
    freeRead();
    readW = w;
    readH = h;
    auto make = [this](unsigned& fb, unsigned& rb) {
        glGenFramebuffers(1, &fb);
        glGenRenderbuffers(1, &rb);
        glBindRenderbuffer(GL_RENDERBUFFER, rb);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, readW, readH);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, fb);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
    };
    make(readFbo, readRb);
    // The flip target exists only while a flipped resolve is known to fail (0); when it is
    // untested (negative) or works (1), it is not made.
    if (flipInResolve == 0) make(flipFbo, flipRb);
    // Restores the drawing target changed by make().
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
}

void GlFrame::freeRead() {
    if (readFbo) glDeleteFramebuffers(1, &readFbo);
    if (readRb) glDeleteRenderbuffers(1, &readRb);
    if (flipFbo) glDeleteFramebuffers(1, &flipFbo);
    if (flipRb) glDeleteRenderbuffers(1, &flipRb);
    readFbo = readRb = flipFbo = flipRb = 0;
    readW = readH = 0;
}

void GlFrame::bind() {
    if (useFbo) glBindFramebuffer(GL_FRAMEBUFFER, fbo);
}

void GlFrame::present() {
    if (!useFbo) return;
    ScissorOff scissor;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

bool GlFrame::read(void* dst, int width, int height, std::size_t stride, PixelOrder order) {
    // The size must match the current allocation exactly, and each row needs 4 bytes per pixel:
    // 1280 wide needs a stride of at least 5120.
    if (!dst || width <= 0 || height <= 0 || width != w || height != h) return false;
    if (stride < std::size_t(width) * 4) return false;
    auto* out = static_cast<unsigned char*>(dst);
    ScissorOff scissor;
    // With no pack buffer bound, glReadPixels writes to dst in client memory instead of treating
    // it as an offset into a buffer.
    if (GLEW_VERSION_2_1) glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);

    if (!useFbo) {
        // The back buffer, bottom row first: one row at a time, top row first.
        glReadBuffer(GL_BACK);
        // Output row 0 comes from GL row h - 1, since GL numbers rows from the bottom.
        for (int row = 0; row < h; ++row) readRows(0, h - 1 - row, w, 1, stride, order, out + row * stride);
        return true;
    }

    allocateRead();
    unsigned source = 0;
    if (flipInResolve != 0) {
        // Resolve and turn upside down in one blit (desktop Mesa allows it).
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, readFbo);
        if (flipInResolve < 0) drainErrors();
        // Destination y runs from h to 0, so the image is flipped vertically while the samples are
        // resolved.
        glBlitFramebuffer(0, 0, w, h, 0, h, w, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        if (flipInResolve < 0) {
            // The probe's outcome is cached, so the test runs on the first read only; on failure
            // the read targets are rebuilt, this time with the flip target.
            flipInResolve = glGetError() == GL_NO_ERROR ? 1 : 0;
            if (flipInResolve == 0) {
                freeRead();
                allocateRead();
            }
        }
        if (flipInResolve == 1) source = readFbo;
    }
    if (flipInResolve == 0) {
        // Resolve first, then flip between two single-sample buffers.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, readFbo);
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, flipFbo);
        glBlitFramebuffer(0, 0, w, h, 0, h, w, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        source = flipFbo;
    }

    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // One call works when the stride is a whole number of pixels; otherwise rows are read one at a
    // time, each placed at row * stride.
    if (stride % 4 == 0) {
        readRows(0, 0, w, h, stride, order, out);
    } else {
        for (int row = 0; row < h; ++row) readRows(0, row, w, 1, stride, order, out + row * stride);
    }
    // Drawing goes back to the main framebuffer.
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    return true;
}

void GlFrame::release() {
    freeRead();
    freeMain();
    // Zero size makes the next allocate() rebuild everything.
    if (useFbo) glBindFramebuffer(GL_FRAMEBUFFER, 0);
    w = h = 0;
}

}  // namespace of::kit
