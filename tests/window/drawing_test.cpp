// The OpenGL renderer, seen through readFramePixels under the headless
// session: each test runs real frames of the kit's window and main loop.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include <GL/glew.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "FrameRunner.h"
#include "GlFrame.h"

using testsupport::Frame;
using testsupport::Pixel;

namespace {

const Pixel kBlack{0, 0, 0, 255};
const Pixel kWhite{255, 255, 255, 255};
const Pixel kRed{255, 0, 0, 255};

// The regular 20-gon of the kit's circles: corners at angles 2*pi*k/20 from 0.
// Signed distance of a point from its edge (negative inside).
double polygonDistance(double px, double py, double cx, double cy, double r) {
    double best = -1e9;
    for (int k = 0; k < 20; ++k) {
        double a = 2 * M_PI * (k + 0.5) / 20;  // edge normal, between corners k and k+1
        best = std::max(best, (px - cx) * std::cos(a) + (py - cy) * std::sin(a));
    }
    return best - std::fabs(r) * std::cos(M_PI / 20);
}

TEST(Drawing, FrameIsTheWindowSize) {
    auto frames = test::drawOnce([] {});
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].width, 1280);
    EXPECT_EQ(frames[0].height, 720);
    EXPECT_EQ(frames[0].at(0, 0), kBlack);
    EXPECT_EQ(frames[0].at(1279, 719), kBlack);
}

TEST(Drawing, RectangleByItsCornerTopRowFirst) {
    auto f = test::drawOnce([] {
        ofSetColor(255, 0, 0);
        ofDrawRectangle(10, 10, 20, 20);
        ofSetColor(0, 255, 0);
        ofDrawRectangle(0, 0, 1, 1);  // the top-left pixel
    })[0];
    EXPECT_EQ(f.at(0, 0), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(f.at(1, 1), kBlack);
    EXPECT_EQ(f.at(10, 10), kRed);
    EXPECT_EQ(f.at(29, 29), kRed);
    EXPECT_EQ(f.at(20, 15), kRed);
    EXPECT_EQ(f.at(9, 15), kBlack);
    EXPECT_EQ(f.at(30, 15), kBlack);
    EXPECT_EQ(f.at(15, 9), kBlack);
    EXPECT_EQ(f.at(15, 30), kBlack);
}

TEST(Drawing, NegativeSizesExtendTheOtherWay) {
    auto f = test::drawOnce([] {
        ofSetColor(255, 0, 0);
        ofDrawRectangle(100, 200, 20, -50);  // y 150..200
        ofDrawRectangle(300, 100, -20, 10);  // x 280..300
    })[0];
    EXPECT_EQ(f.at(110, 150), kRed);
    EXPECT_EQ(f.at(110, 199), kRed);
    EXPECT_EQ(f.at(110, 149), kBlack);
    EXPECT_EQ(f.at(110, 200), kBlack);
    EXPECT_EQ(f.at(280, 105), kRed);
    EXPECT_EQ(f.at(299, 105), kRed);
    EXPECT_EQ(f.at(279, 105), kBlack);
    EXPECT_EQ(f.at(300, 105), kBlack);
}

TEST(Drawing, CircleIsTheTwentySidedPolygon) {
    const double cx = 400, cy = 300, r = 50;
    auto f = test::drawOnce([&] {
        ofSetColor(255, 255, 255);
        ofDrawCircle(float(cx), float(cy), float(r));
    })[0];
    int inside = 0, outside = 0;
    for (int y = 240; y < 360; ++y) {
        for (int x = 340; x < 460; ++x) {
            double d = polygonDistance(x + 0.5, y + 0.5, cx, cy, r);
            if (d < -0.75) {
                ++inside;
                ASSERT_EQ(f.at(x, y), kWhite) << x << "," << y;
            } else if (d > 0.75) {
                ++outside;
                ASSERT_EQ(f.at(x, y), kBlack) << x << "," << y;
            }
        }
    }
    EXPECT_GT(inside, 7000);
    EXPECT_GT(outside, 5000);
    // Between two corners the edge lies inside the true circle: a pixel there is
    // uncovered by the polygon though a round disc of radius 50 would cover part of it.
    const double a = 2 * M_PI * 0.5 / 20, inradius = r * std::cos(M_PI / 20);
    int found = 0;
    for (int y = 300; y < 320; ++y) {
        for (int x = 440; x < 455; ++x) {
            bool outsideEdge = true;
            for (int c = 0; c < 4; ++c) {
                double px = x + (c & 1) - cx, py = y + (c >> 1) - cy;
                outsideEdge = outsideEdge && px * std::cos(a) + py * std::sin(a) > inradius + 0.01;
            }
            double nx = std::clamp(cx, double(x), double(x + 1)), ny = std::clamp(cy, double(y), double(y + 1));
            bool discCovers = std::hypot(nx - cx, ny - cy) < r - 0.3;
            if (outsideEdge && discCovers) {
                ++found;
                EXPECT_EQ(f.at(x, y), kBlack) << x << "," << y;
            }
        }
    }
    EXPECT_GT(found, 0);
}

TEST(Drawing, NegativeRadiusIsTheSameCircleAndZeroIsNothing) {
    test::FrameScript script;
    script.frames = 3;
    script.draw = [](int frame) {
        ofSetColor(255, 255, 255);
        ofDrawCircle(400, 300, frame == 0 ? 50.f : frame == 1 ? -50.f : 0.f);
    };
    auto frames = test::runFrames(script);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_TRUE(frames[0].pixels == frames[1].pixels);
    EXPECT_EQ(frames[0].at(400, 300), kWhite);
    for (int y = 290; y < 310; ++y)
        for (int x = 390; x < 410; ++x) ASSERT_EQ(frames[2].at(x, y), kBlack);
}

TEST(Drawing, LineIsOnePixelWideUnderAScaleOfFive) {
    auto f = test::drawOnce([] {
        ofSetColor(255, 255, 255);
        ofPushMatrix();
        ofScale(5, 5, 1);
        ofDrawLine(20, 20.1f, 60, 20.1f);    // y = 100.5, x 100..300
        ofDrawLine(100.1f, 30, 100.1f, 50);  // x = 500.5, y 150..250
        ofPopMatrix();
    })[0];
    for (int x = 110; x < 290; x += 7) {
        ASSERT_EQ(f.at(x, 100), kWhite) << x;
        ASSERT_EQ(f.at(x, 99), kBlack) << x;
        ASSERT_EQ(f.at(x, 101), kBlack) << x;
    }
    for (int y = 160; y < 240; y += 7) {
        ASSERT_EQ(f.at(500, y), kWhite) << y;
        ASSERT_EQ(f.at(499, y), kBlack) << y;
        ASSERT_EQ(f.at(501, y), kBlack) << y;
    }
    EXPECT_EQ(f.at(305, 100), kBlack);
}

TEST(Drawing, TranslateThenScalePlacesAPoint) {
    auto f = test::drawOnce([] {
        ofSetColor(255, 0, 0);
        ofPushMatrix();
        ofTranslate(200, 100, 0);
        ofScale(4, 2, 1);
        ofDrawRectangle(10, 10, 5, 5);  // window (240, 120) to (260, 130)
        ofPopMatrix();
        ofDrawRectangle(0, 700, 2, 2);  // the pop restored the identity
    })[0];
    EXPECT_EQ(f.at(240, 120), kRed);
    EXPECT_EQ(f.at(259, 129), kRed);
    EXPECT_EQ(f.at(239, 125), kBlack);
    EXPECT_EQ(f.at(260, 125), kBlack);
    EXPECT_EQ(f.at(250, 130), kBlack);
    EXPECT_EQ(f.at(1, 701), kRed);
}

void expectNear(const Pixel& got, const Pixel& want) {
    EXPECT_NEAR(got.r, want.r, 1) << got;
    EXPECT_NEAR(got.g, want.g, 1) << got;
    EXPECT_NEAR(got.b, want.b, 1) << got;
    EXPECT_NEAR(got.a, want.a, 1) << got;
}

TEST(Drawing, TranslucentTriangleBlendsOnAllFourChannels) {
    auto f = test::drawOnce([] {
        ofSetColor(0, 0, 255);
        ofDrawRectangle(600, 100, 200, 100);
        ofSetColor(255, 0, 0, 200);
        ofDrawTriangle(500, 50, 800, 50, 650, 400);
    })[0];
    // Over black: 200/255 of red; alpha 200/255 * 200 + 55/255 * 255.
    expectNear(f.at(560, 80), {200, 0, 0, 212});
    // Over opaque blue: red 200, blue 255 * 55/255.
    expectNear(f.at(650, 150), {200, 0, 55, 212});
    // Outside: untouched.
    EXPECT_EQ(f.at(650, 450), kBlack);
    EXPECT_EQ(f.at(780, 195), (Pixel{0, 0, 255, 255}));
}

TEST(Drawing, VeilOnTheClearedFrameLeavesAlpha254) {
    auto f = test::drawOnce([] {
        ofSetColor(ofColor(0, ofColor::limit()), 1);
        ofDrawRectangle(0, 0, float(2 * ofGetWidth()), float(2 * ofGetHeight()));
        ofSetColor(255, 255, 255);
        ofDrawRectangle(100, 100, 10, 10);
    })[0];
    EXPECT_EQ(f.at(0, 0), (Pixel{0, 0, 0, 254}));
    EXPECT_EQ(f.at(640, 360), (Pixel{0, 0, 0, 254}));
    EXPECT_EQ(f.at(1279, 719), (Pixel{0, 0, 0, 254}));
    EXPECT_EQ(f.at(105, 105), kWhite);
}

TEST(Drawing, BackgroundColourClearsEveryFrame) {
    test::FrameScript script;
    script.frames = 2;
    script.setup = [] { ofBackground(10, 20, 30, 255); };
    script.draw = [](int frame) {
        if (frame == 0) {
            ofSetColor(255, 255, 255);
            ofDrawRectangle(0, 0, 50, 50);
        }
    };
    auto frames = test::runFrames(script);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].at(10, 10), kWhite);
    EXPECT_EQ(frames[0].at(100, 100), (Pixel{10, 20, 30, 255}));
    EXPECT_EQ(frames[1].at(10, 10), (Pixel{10, 20, 30, 255}));
}

TEST(Drawing, OutlinesWhenFillIsOff) {
    auto f = test::drawOnce([] {
        ofSetColor(255, 255, 255);
        ofNoFill();
        ofDrawRectangle(100.5f, 100.5f, 50, 50);
        ofFill();
        ofDrawRectangle(300, 300, 10, 10);
    })[0];
    EXPECT_EQ(f.at(100, 125), kWhite);
    EXPECT_EQ(f.at(125, 100), kWhite);
    EXPECT_EQ(f.at(150, 125), kWhite);
    EXPECT_EQ(f.at(125, 150), kWhite);
    EXPECT_EQ(f.at(125, 125), kBlack);
    EXPECT_EQ(f.at(305, 305), kWhite);
}

TEST(Drawing, FilledConcavePolylineAndOutlines) {
    // A U shape: the notch between its arms stays empty.
    static const ofVec2f u[] = {{600, 100}, {700, 100}, {700, 200}, {670, 200},
                                {670, 130}, {630, 130}, {630, 200}, {600, 200}};
    auto f = test::drawOnce([] {
        ofSetColor(255, 0, 0);
        ofDrawPolyline(u, 8);
        // Drawn twice: the stencil is left clean, so the second fill covers the same.
        ofSetColor(0, 255, 0);
        ofDrawPolyline(u, 8);
        ofSetColor(255, 255, 255);
        ofNoFill();
        static const ofVec2f open[] = {{100.5f, 400.5f}, {200.5f, 400.5f}, {200.5f, 500.5f}};
        ofDrawPolyline(open, 3, false);
        static const ofVec2f closed[] = {{300.5f, 400.5f}, {400.5f, 400.5f}, {400.5f, 500.5f}};
        ofDrawPolyline(closed, 3, true);
        ofFill();
    })[0];
    const Pixel green{0, 255, 0, 255};
    EXPECT_EQ(f.at(615, 170), green);
    EXPECT_EQ(f.at(685, 170), green);
    EXPECT_EQ(f.at(650, 115), green);
    EXPECT_EQ(f.at(650, 170), kBlack);
    EXPECT_EQ(f.at(650, 199), kBlack);
    EXPECT_EQ(f.at(650, 210), kBlack);
    EXPECT_EQ(f.at(150, 400), kWhite);
    EXPECT_EQ(f.at(200, 450), kWhite);
    EXPECT_EQ(f.at(150, 450), kBlack);  // open: no closing segment
    EXPECT_EQ(f.at(350, 400), kWhite);
    EXPECT_EQ(f.at(400, 450), kWhite);
    // The closing diagonal from (400.5, 500.5) back to (300.5, 400.5) passes (350.5, 450.5).
    EXPECT_NE(f.at(350, 450), kBlack);
}

TEST(Drawing, ReadBackInEitherOrderAndRefusesAWrongSize) {
    std::vector<uint8_t> rgba(1280 * 720 * 4), bgra(1280 * 720 * 4);
    std::vector<uint8_t> padded(1281 * 4 * 720);
    bool okRgba = false, okBgra = false, okPadded = false, wrongSize = true, tooNarrow = true;
    test::drawOnce([&] {
        ofSetColor(255, 128, 0, 255);
        ofDrawRectangle(0, 0, 4, 1);
        okRgba = of::kit::readFramePixels(rgba.data(), 1280, 720, 1280 * 4, of::kit::PixelOrder::RGBA);
        okBgra = of::kit::readFramePixels(bgra.data(), 1280, 720, 1280 * 4, of::kit::PixelOrder::BGRA);
        okPadded = of::kit::readFramePixels(padded.data(), 1280, 720, 1281 * 4, of::kit::PixelOrder::RGBA);
        wrongSize = of::kit::readFramePixels(rgba.data(), 640, 720, 1280 * 4, of::kit::PixelOrder::RGBA);
        tooNarrow = of::kit::readFramePixels(rgba.data(), 1280, 720, 1279 * 4, of::kit::PixelOrder::RGBA);
    });
    EXPECT_TRUE(okRgba);
    EXPECT_TRUE(okBgra);
    EXPECT_TRUE(okPadded);
    EXPECT_FALSE(wrongSize);
    EXPECT_FALSE(tooNarrow);
    EXPECT_EQ(rgba[0], 255);
    EXPECT_EQ(rgba[1], 128);
    EXPECT_EQ(rgba[2], 0);
    EXPECT_EQ(rgba[3], 255);
    EXPECT_EQ(bgra[0], 0);
    EXPECT_EQ(bgra[1], 128);
    EXPECT_EQ(bgra[2], 255);
    EXPECT_EQ(bgra[3], 255);
    EXPECT_EQ(padded[1281 * 4 + 0], 0);  // the second row starts after the padding
    EXPECT_EQ(padded[1281 * 4 + 3], 255);
    // No window: nothing to read.
    EXPECT_FALSE(of::kit::readFramePixels(rgba.data(), 1280, 720, 1280 * 4, of::kit::PixelOrder::RGBA));
}

// The least a read of the frame being drawn costs on this machine: one
// resolving blit of the bound multisampled framebuffer into a plain one and
// one read of that, bottom row first. GL state is left as found.
class PlainRead {
public:
    void read(uint8_t* dst, int width, int height) {
        GLint draw = 0, read = 0, renderbuffer = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
        glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
        if (fbo == 0) {
            glGenRenderbuffers(1, &colour);
            glBindRenderbuffer(GL_RENDERBUFFER, colour);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
            glGenFramebuffers(1, &fbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
            glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
            glBindRenderbuffer(GL_RENDERBUFFER, GLuint(renderbuffer));
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(draw));
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
        glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, dst);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read));
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(draw));
    }

private:
    GLuint fbo = 0, colour = 0;  // go with the window's context
};

TEST(Drawing, ReadBackCostAt1280x720) {
    // The kit's read resolves, turns the picture upside down and reads it:
    // about what the plain read beside it costs on this machine, never a row
    // at a time, a second pass or a pass over the pixels on the CPU.
    std::vector<uint8_t> buffer(1280 * 720 * 4), plainBuffer(1280 * 720 * 4);
    PlainRead plain;
    double kitMs = 0, plainMs = 0;
    int reads = 0;
    auto timed = [](auto read) {
        auto t0 = std::chrono::steady_clock::now();
        read();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    };
    test::FrameScript script;
    script.frames = 30;
    script.draw = [&](int frame) {
        ofSetColor(255, 0, 0);
        ofDrawRectangle(float(frame), 0, 100, 100);
        glFinish();  // the drawing is not the read's cost
        auto kitRead = [&] {
            of::kit::readFramePixels(buffer.data(), 1280, 720, 1280 * 4, of::kit::PixelOrder::BGRA);
        };
        auto plainRead = [&] { plain.read(plainBuffer.data(), 1280, 720); };
        // Taking turns at going first, so that neither always finds the caches warm.
        double k = 0, p = 0;
        if (frame % 2 == 0) {
            k = timed(kitRead);
            p = timed(plainRead);
        } else {
            p = timed(plainRead);
            k = timed(kitRead);
        }
        if (frame >= 5) {
            kitMs += k;
            plainMs += p;
            ++reads;
        }
    };
    test::runFrames(script);
    ASSERT_GT(reads, 0);
    const double mean = kitMs / reads, plainMean = plainMs / reads;
    std::printf("readFramePixels 1280x720: %.3f ms mean over %d reads, a plain read %.3f ms\n", mean, reads,
                plainMean);
    RecordProperty("readFramePixelsMeanMicros", int(mean * 1000));
    EXPECT_LT(mean, 2 * plainMean + 1.0);
}

TEST(Drawing, MultisampledFourTimes) {
    // Mesa under Xvfb offers 4 samples (GL_MAX_SAMPLES); the frame uses them.
    int samples = -1;
    // An edge halfway across a pixel covers 2 of its 4 samples: the resolved pixel is half grey.
    auto f = test::drawOnce([&] {
        samples = of::kit::currentFrame() ? of::kit::currentFrame()->samples() : -1;
        ofSetColor(255, 255, 255);
        ofDrawRectangle(100, 100, 50.5f, 20);  // the right edge halves column 150
    })[0];
    EXPECT_EQ(samples, 4);
    Pixel edge = f.at(150, 110);
    EXPECT_NEAR(edge.r, 128, 1) << edge;
    EXPECT_EQ(f.at(149, 110), kWhite);
    EXPECT_EQ(f.at(151, 110), kBlack);
}

// Trails: with clearing off the previous frames stay; the first three frames are wiped.
TEST(Trails, PreviousFramesSurviveTheSwapAfterTheThreeFrameWipe) {
    test::FrameScript script;
    script.frames = 7;
    script.setup = [] { ofSetBackgroundAuto(false); };
    script.draw = [](int frame) {
        ofSetColor(255, 255, 255);
        ofDrawRectangle(float(20 + 40 * frame), 100, 10, 10);
    };
    auto frames = test::runFrames(script);
    ASSERT_EQ(frames.size(), 7u);
    auto square = [](const Frame& f, int k) { return f.at(25 + 40 * k, 105); };
    // Frame 0: only its own square.
    EXPECT_EQ(square(frames[0], 0), kWhite);
    // Frames 0-2 were wiped after drawing; from frame 3 on everything stays.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(square(frames[6], k), kBlack) << k;
    for (int k = 3; k <= 6; ++k) EXPECT_EQ(square(frames[6], k), kWhite) << k;
    EXPECT_EQ(square(frames[3], 2), kBlack);
    EXPECT_EQ(square(frames[4], 3), kWhite);
}

TEST(Trails, AResizeStartsOverFromTheBackground) {
    test::FrameScript script;
    script.frames = 200;
    int resizedAt = -1;
    script.setup = [] { ofSetBackgroundAuto(false); };
    script.update = [&](int frame) {
        if (frame == 5) glfwSetWindowSize(glfwGetCurrentContext(), 640, 480);
        if (resizedAt < 0 && ofGetWidth() == 640) resizedAt = frame;
    };
    script.draw = [](int frame) {
        ofSetColor(255, 255, 255);
        ofDrawRectangle(float(20 + 10 * (frame % 50)), 100, 5, 5);
    };
    script.stop = [&](int frame) { return resizedAt >= 0 && frame >= resizedAt + 5; };
    auto frames = test::runFrames(script);
    ASSERT_GE(resizedAt, 0) << "the window was not resized";
    const Frame& first = frames[std::size_t(resizedAt)];
    EXPECT_EQ(first.width, 640);
    EXPECT_EQ(first.height, 480);
    auto square = [](const Frame& f, int k) { return f.at(22 + 10 * (k % 50), 102); };
    // The new frame holds nothing of the old picture, only its own square.
    for (int k = 3; k < resizedAt; ++k) EXPECT_EQ(square(first, k), kBlack) << k;
    EXPECT_EQ(square(first, resizedAt), kWhite);
    // The three frames after the resize are wiped, the fourth keeps.
    const Frame& fifth = frames[std::size_t(resizedAt + 4)];
    for (int k = resizedAt; k < resizedAt + 3; ++k) EXPECT_EQ(square(fifth, k), kBlack) << k;
    EXPECT_EQ(square(fifth, resizedAt + 3), kWhite);
    EXPECT_EQ(square(fifth, resizedAt + 4), kWhite);
}

}  // namespace
