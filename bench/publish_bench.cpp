// One publish of a 1280x720 window against a memcpy of the same 3,686,400
// bytes from memory out of cache, and the publish-to-receive latency read
// from each frame's header by a small receiver. Run in the headless session:
//   scripts/headless-session.sh run -- build/bin/publish_bench

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <GL/glew.h>

#include "PipeWireReceiver.h"
#include "ofFrameCapture.h"
#include "ofMain.h"
#include "ofxSyphon.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr std::size_t kFrameBytes = std::size_t(kWidth) * kHeight * 4;
constexpr int kFrames = 240;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Each copy reads a source not touched since 64 MB of other copies: out of cache.
double coldMemcpyMs() {
    const std::size_t sources = 64 * 1024 * 1024 / kFrameBytes + 1;
    std::vector<uint8_t> src(sources * kFrameBytes, 1);
    std::vector<uint8_t> dst(kFrameBytes);
    std::vector<double> times;
    for (std::size_t i = 0; i < 60; ++i) {
        const uint8_t* from = &src[(i % sources) * kFrameBytes];
        const int64_t start = of::kit::monotonicNanos();
        std::memcpy(dst.data(), from, kFrameBytes);
        times.push_back((of::kit::monotonicNanos() - start) / 1e6);
        asm volatile("" : : "r"(dst.data()) : "memory");
    }
    return median(times);
}

// Filled by the app's exit, before ofRunApp deletes it.
std::vector<double> gPublishMs;
std::vector<double> gLatencyMs;
std::vector<double> gReadMs;
// The read-back's parts, each closed by glFinish: the frame's own drawing,
// the resolve (flipped, and plain), glReadPixels from the resolved copy.
std::vector<double> gFinishMs, gResolveFlipMs, gResolvePlainMs, gPixelsMs;

// Times one GL step to completion.
template <class F>
double timedGl(F&& step) {
    const int64_t start = of::kit::monotonicNanos();
    step();
    glFinish();
    return (of::kit::monotonicNanos() - start) / 1e6;
}

class BenchApp : public ofBaseApp {
public:
    std::vector<double> publishMs;
    std::vector<double> readMs;
    std::vector<uint8_t> plain = std::vector<uint8_t>(kFrameBytes);
    std::unique_ptr<testsupport::PipeWireReceiver> receiver;
    ofxSyphonServer server;
    GLuint fbo = 0, rb = 0;
    std::vector<double> finishMs, resolveFlipMs, resolvePlainMs, pixelsMs;

    // The parts of one read-back, on a single-sample copy of our own.
    void breakdown() {
        GLint frameFbo = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &frameFbo);
        if (!fbo) {
            glGenFramebuffers(1, &fbo);
            glGenRenderbuffers(1, &rb);
            glBindRenderbuffer(GL_RENDERBUFFER, rb);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
            glBindFramebuffer(GL_FRAMEBUFFER, fbo);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(frameFbo));
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
        resolvePlainMs.push_back(timedGl([] {
            glBlitFramebuffer(0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }));
        resolveFlipMs.push_back(timedGl([] {
            glBlitFramebuffer(0, 0, kWidth, kHeight, 0, kHeight, kWidth, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
        pixelsMs.push_back(timedGl([this] {
            glReadPixels(0, 0, kWidth, kHeight, GL_BGRA, GL_UNSIGNED_BYTE, plain.data());
        }));
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(frameFbo));
    }

    void exit() override {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        gPublishMs = publishMs;
        gReadMs = readMs;
        gFinishMs = finishMs;
        gResolveFlipMs = resolveFlipMs;
        gResolvePlainMs = resolvePlainMs;
        gPixelsMs = pixelsMs;
        if (fbo) glDeleteFramebuffers(1, &fbo);
        if (rb) glDeleteRenderbuffers(1, &rb);
        for (const testsupport::Frame& f : receiver->frames()) gLatencyMs.push_back((f.receivedNanos - f.pts) / 1e6);
        receiver.reset();
    }

    void setup() override {
        ofBackground(0, 0, 0);
        server.setName("publish-bench");
        receiver = std::make_unique<testsupport::PipeWireReceiver>("publish-bench");
        receiver->waitStreaming(std::chrono::seconds(5));
    }
    void draw() override {
        ofSetColor(255, 128, 0);
        ofDrawRectangle(100, 100, 400, 300);
        // The drawing finished first, so that the publish below pays only for its own work.
        finishMs.push_back(timedGl([] {}));
        const int64_t start = of::kit::monotonicNanos();
        server.publishScreen();
        publishMs.push_back((of::kit::monotonicNanos() - start) / 1e6);
        // The GL read-back alone, into ordinary memory, for comparison.
        const int64_t readStart = of::kit::monotonicNanos();
        of::kit::readFramePixels(plain.data(), kWidth, kHeight, kWidth * 4, of::kit::PixelOrder::BGRA);
        readMs.push_back((of::kit::monotonicNanos() - readStart) / 1e6);
        breakdown();
        if (publishMs.size() >= kFrames) ofRequestClose();
    }
};

}  // namespace

int main() {
    const double memcpyMs = coldMemcpyMs();
    ofSetupOpenGL(kWidth, kHeight, OF_WINDOW);
    ofRunApp(new BenchApp);
    std::vector<double> publishMs = gPublishMs;
    const std::size_t received = gLatencyMs.size();

    // The first frames pay for the link and the first buffers.
    if (publishMs.size() > 20) publishMs.erase(publishMs.begin(), publishMs.begin() + 20);
    std::printf("cold memcpy of %zu bytes: %.3f ms (median)\n", kFrameBytes, memcpyMs);
    std::printf("publishScreen at %dx%d:   %.3f ms (median), %.2fx memcpy\n", kWidth, kHeight,
                median(publishMs), median(publishMs) / memcpyMs);
    std::printf("GL read-back alone:        %.3f ms (median)\n", median(gReadMs));
    std::printf("  of which: resolve+flip %.3f ms, plain resolve %.3f ms, glReadPixels BGRA %.3f ms "
                "(the frame's own drawing, finished before: %.3f ms)\n",
                median(gResolveFlipMs), median(gResolvePlainMs), median(gPixelsMs), median(gFinishMs));
    std::printf("publish-to-receive:        %.3f ms (median of %zu frames received of %d)\n",
                median(gLatencyMs), received, kFrames);
    std::printf("RESULT | publish vs cold memcpy | %.3f ms vs %.3f ms: %.2fx (read-back alone %.3f ms: resolve+flip "
                "%.3f, glReadPixels %.3f) | <= 1.5x | %s\n",
                median(publishMs), memcpyMs, median(publishMs) / memcpyMs, median(gReadMs), median(gResolveFlipMs),
                median(gPixelsMs), median(publishMs) / memcpyMs <= 1.5 ? "met" : "missed");
    std::printf("RESULT | publish-to-receive latency | %.3f ms median (%zu of %d frames received) |  | \n",
                median(gLatencyMs), received, kFrames);
    return 0;
}
