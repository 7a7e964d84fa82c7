// The reference for the frame cost: a bare GLFW + fixed-function GL program,
// no kit, drawing what the application draws for the spectrum in each layout
// (the veil and 56 bars, 56 discs of 20 sides, 56 lines and 56 translucent
// triangles) with the same multisampling: its own 4-sample RGBA8 + depth 24 /
// stencil 8 framebuffer object, cleared each frame and blitted onto the
// single-sample back buffer before the swap, vertical sync requested. The band
// values are the ones app_bench recorded, so the shapes have the same sizes.
//   bare_gl [bands-file]

#include <GL/glew.h>
// glew.h first
#include <GLFW/glfw3.h>
#include <time.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// The 200x150 box is one style's unscaled drawing area, and each style draws 56 bands across it.
constexpr int kWidth = 1280, kHeight = 720;
constexpr int kSettle = 30, kMeasured = 300;
constexpr int kBands = 56;
constexpr float kStyleW = 200, kStyleH = 150;
const char kLayouts[] = {'z', 'a', 's', 'd', 'f', 't'};

// Each slot's shapes are translated by x and y, then scaled by scale about that point.
struct Slot {
    float scale, x, y;
};
// Per layout, the four style slots as the application's keys leave them
// pressed in the order z, a, s, d, f, t.
const Slot kSlots[6][4] = {
    {{1, 400, 120}, {1, 800, 100}, {1, 800, 400}, {1, 350, 400}},
    {{5, 200, -30}, {1, 800, 100}, {1, 800, 400}, {1, 350, 400}},
    {{1, 400, 120}, {5, 100, -300}, {1, 800, 400}, {1, 350, 400}},
    {{1, 400, 120}, {1, 800, 100}, {6, 200, -100}, {1, 350, 400}},
    {{1, 400, 120}, {1, 800, 100}, {1, 800, 400}, {5, 0, 0}},
    {{6, 400, 120}, {6, 0, 0}, {6, 0, 0}, {6, 0, 0}},
};

// Monotonic wall time in milliseconds, used only for the frame-rate measure.
double nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Since i runs from 0 to 55, the result never reaches to: lerp(55, 0, 200) is 196.4, and lerp(0,
// 0, 200) is 0.
float lerp(int i, float from, float to) { return from + (to - from) * float(i) / float(kBands); }

// Uses client vertex arrays with two tightly packed floats per vertex, which needs GL_VERTEX_ARRAY
// enabled before the first call.
void draw(GLenum mode, const float* v, int n) {
    glVertexPointer(2, GL_FLOAT, 0, v);
    glDrawArrays(mode, 0, n);
}

void drawFrame(const Slot* slots, const float* v) {
    // Each bar is 200/56, about 3.57 units wide.
    const float step = kStyleW / kBands;
    // The veil is black at alpha 1/255 and covers twice the window, so every frame blends one
    // full-screen quad before the shapes.
    glColor4ub(0, 0, 0, 1);
    const float veil[8] = {0, 0, 2 * kWidth, 0, 2 * kWidth, 2 * kHeight, 0, 2 * kHeight};
    draw(GL_TRIANGLE_FAN, veil, 4);
    for (int s = 0; s < 4; ++s) {
        glPushMatrix();
        glTranslatef(slots[s].x, slots[s].y, 0);
        glScalef(slots[s].scale, slots[s].scale, 1);
        for (int i = 0; i < kBands; ++i) {
            const float x = lerp(i, 0, kStyleW);
            if (s == 0) {
                glColor4ub(GLubyte(int(lerp(i, 255, 30))), 0, GLubyte(int(lerp(i, 30, 255))), 255);
                // The height is negative so that bars rise from y=150 in the y-down projection;
                // with v=0.5 and i=9 it is -0.5*150*10/10 = -75.
                const float h = -v[i] * kStyleH * float(i + 1) / 10;
                const float r[8] = {x, kStyleH, x + step, kStyleH, x + step, kStyleH + h, x, kStyleH + h};
                draw(GL_TRIANGLE_FAN, r, 4);
            } else if (s == 1) {
                glColor4ub(0, GLubyte(int(lerp(i, 30, 255))), 255, 255);
                // A negative radius mirrors each vertex through the centre, so the disc has the
                // same size.
                const float radius = -v[i] * kStyleH * float(i + 1) / 15;
                float c[40];
                for (int k = 0; k < 20; ++k) {
                    const double a = 2.0 * M_PI * k / 20;
                    c[2 * k] = x + radius * float(std::cos(a));
                    c[2 * k + 1] = kStyleH + radius * float(std::sin(a));
                }
                draw(GL_TRIANGLE_FAN, c, 20);
            } else if (s == 2) {
                glColor4ub(GLubyte(int(lerp(i, 30, 255))), 0, 100, 255);
                // Two vertices make one line: (x, 150) and (step, v*150*(i+1)/8).
                const float l[4] = {x, kStyleH, step, v[i] * kStyleH * float(i + 1) / 8};
                draw(GL_LINES, l, 2);
            } else {
                glColor4ub(GLubyte(int(lerp(i, 30, 255))), 0, GLubyte(int(lerp(i, 0, 255))), 200);
                const float size = v[i] * kStyleH * float(i + 1) / 10;
                // The vertices are (2x, 150), (size, step) and (75, size).
                const float t[6] = {2 * x, kStyleH, size, step, kStyleH / 2, size};
                draw(GL_TRIANGLES, t, 3);
            }
        }
        glPopMatrix();
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The defaults apply when the file is missing or its header does not match: 6 layouts, one
    // frame, and every band at 0.5.
    int layouts = 6, frames = 1, bandCount = kBands;
    std::vector<float> bands(std::size_t(6) * kBands, 0.5f);
    if (FILE* f = std::fopen(argc > 1 ? argv[1] : "bench-bands.bin", "rb")) {
        int header[3];
        // The header is read as {layouts, frames, bands per frame}, and it is used only for 6
        // layouts of 56 bands.
        if (std::fread(header, sizeof header, 1, f) == 1 && header[2] == kBands && header[0] == 6) {
            layouts = header[0];
            frames = header[1];
            bands.resize(std::size_t(layouts) * frames * bandCount);
            // A short read sets frames to 0, which makes the program exit with status 1 below.
            if (std::fread(bands.data(), sizeof(float), bands.size(), f) != bands.size()) frames = 0;
        }
        std::fclose(f);
    } else {
        std::fprintf(stderr, "bare_gl: no recorded bands; drawing every band at 0.5\n");
    }
    if (frames <= 0 || !glfwInit()) return 1;
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
    // The window's own framebuffer is single-sample, because the multisampling comes from the
    // framebuffer object made below.
    glfwWindowHint(GLFW_SAMPLES, 0);
    GLFWwindow* window = glfwCreateWindow(kWidth, kHeight, "", nullptr, nullptr);
    if (!window) return 1;
    glfwMakeContextCurrent(window);
    // An interval of 1 requests vertical sync, so the frame rate is bounded by the display.
    glfwSwapInterval(1);
    glewInit();

    GLuint fbo, color, depth;
    glGenFramebuffers(1, &fbo);
    glGenRenderbuffers(1, &color);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, 4, GL_RGBA8, kWidth, kHeight);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, 4, GL_DEPTH24_STENCIL8, kWidth, kHeight);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    // Without a complete framebuffer object, nothing is measured and the program exits with status
    // 1.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return 1;

    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    // With the y axis downward and the origin at top left, coordinates match pixel positions.
    glOrtho(0, kWidth, kHeight, 0, -1000, 1000);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnableClientState(GL_VERTEX_ARRAY);
    glClearColor(0, 0, 0, 1);
    glfwShowWindow(window);

    for (int l = 0; l < layouts; ++l) {
        double start = 0;
        // The first 30 frames settle; timing starts at frame 30 and runs through the swap of the
        // last one.
        for (int n = 0; n < kSettle + kMeasured + 1; ++n) {
            if (n == kSettle) start = nowMs();
            glBindFramebuffer(GL_FRAMEBUFFER, fbo);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            // Layout l's block holds frames*56 floats, and n%frames cycles through the recorded
            // frames; with one default frame, every frame draws the same bands.
            drawFrame(kSlots[l], &bands[(std::size_t(l) * frames + std::size_t(n % frames)) * bandCount]);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            // The resolve blit copies the 4-sample image into the single-sample back buffer, which
            // is what the swap then shows.
            glBlitFramebuffer(0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            glfwSwapBuffers(window);
            glfwPollEvents();
        }
        // scripts/bench.sh pairs this "FPS bare" line with app_bench's "FPS app" line for the same
        // key.
        std::printf("FPS bare %c %.1f\n", kLayouts[l], kMeasured * 1000.0 / (nowMs() - start));
    }
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}
