#include "GlfwWindow.h"

#include <GL/glew.h>
// glew.h first
#include <GLFW/glfw3.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "GlFrame.h"
#include "GlRenderer.h"
#include "GlfwInput.h"
#include "ofEvents.h"
#include "ofGraphics.h"
#include "ofLog.h"

namespace {

const char* const kModule = "ofAppGLFWWindow";

struct WindowState {
    GLFWwindow* window = nullptr;
    std::unique_ptr<of::kit::GlFrame> frame;
    std::unique_ptr<of::kit::GlRenderer> renderer;
    int width = 0;  // framebuffer size in pixels
    int height = 0;
    int framesSinceResize = 0;
    bool refit = false;  // the frame is still at an earlier size
};

WindowState state;
std::string lastGlfwError;

void onGlfwError(int, const char* description) { lastGlfwError = description ? description : ""; }

[[noreturn]] void failWindow(const std::string& what) {
    ofLogFatalError(kModule) << what;
    glfwTerminate();
    std::exit(1);
}

// A new size is seen at once (ofGetWidth, windowResized), but the frame is
// made anew only once per frame, at the latest size: a storm of resizes
// brings dozens within one poll, and each 4-sample frame costs the software
// rasterizer up to a tenth of a second to allocate and clear.
void onFramebufferSize(GLFWwindow*, int width, int height) {
    if (width == state.width && height == state.height) return;
    state.width = width;
    state.height = height;
    state.framesSinceResize = 0;
    if (width > 0 && height > 0) state.refit = true;
    ofResizeEventArgs args(width, height);
    ofNotifyEvent(ofEvents().windowResized, args);
}

// After a new size: a new frame of that size, cleared to the background
// colour, left bound.
void fitFrame() {
    if (!state.refit) return;
    state.refit = false;
    state.frame->allocate(state.width, state.height);
    state.frame->bind();
    glViewport(0, 0, state.width, state.height);
    state.renderer->clear(ofGetBackgroundColor());
}

}  // namespace

namespace of::kit {
GlFrame* currentFrame() {
    if (!state.window) return nullptr;
    fitFrame();
    return state.frame.get();
}
}  // namespace of::kit

namespace of::kit::window {

void open(int width, int height, ofWindowMode mode) {
    lastGlfwError.clear();
    glfwSetErrorCallback(onGlfwError);
    if (!glfwInit()) {
        failWindow("could not create the window: " + (lastGlfwError.empty() ? std::string("no display")
                                                                             : lastGlfwError));
    }

    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
    glfwWindowHint(GLFW_DECORATED, GLFW_TRUE);
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
    glfwWindowHint(GLFW_RED_BITS, 8);
    glfwWindowHint(GLFW_GREEN_BITS, 8);
    glfwWindowHint(GLFW_BLUE_BITS, 8);
    glfwWindowHint(GLFW_ALPHA_BITS, 8);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    glfwWindowHint(GLFW_STENCIL_BITS, 8);
    glfwWindowHint(GLFW_DOUBLEBUFFER, GLFW_TRUE);
    // The multisampling lives in the off-screen frame; the window's own
    // buffer is single-sample so that the frame can be resolved onto it.
    glfwWindowHint(GLFW_SAMPLES, 0);

    GLFWmonitor* monitor = mode == OF_WINDOW ? nullptr : glfwGetPrimaryMonitor();
    if (monitor) {
        if (const GLFWvidmode* vm = glfwGetVideoMode(monitor)) {
            width = vm->width;
            height = vm->height;
        }
    }
    state.window = glfwCreateWindow(width, height, "", monitor, nullptr);
    if (!state.window) {
        failWindow("could not create the window: " + (lastGlfwError.empty() ? std::string("no display")
                                                                             : lastGlfwError));
    }
    glfwMakeContextCurrent(state.window);
    glfwSwapInterval(1);

    GLenum glew = glewInit();
    // GLEW built for GLX reports no GLX display under EGL-only set-ups; the
    // entry points are loaded all the same.
    if (glew != GLEW_OK && glew != GLEW_ERROR_NO_GLX_DISPLAY) {
        failWindow(std::string("could not load OpenGL: ") +
                   reinterpret_cast<const char*>(glewGetErrorString(glew)));
    }
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }

    glfwGetFramebufferSize(state.window, &state.width, &state.height);
    state.frame = std::make_unique<GlFrame>();
    state.frame->init();
    state.frame->allocate(state.width, state.height);
    state.renderer = std::make_unique<GlRenderer>();
    setCurrentRenderer(state.renderer.get());
    state.framesSinceResize = 0;
    state.refit = false;
    input::attach(state.window);
    glfwSetFramebufferSizeCallback(state.window, onFramebufferSize);

    // A defined first picture, and the screen set up for drawing in setup.
    beginFrame();
    if (!ofGetBackgroundAuto()) state.renderer->clear(ofGetBackgroundColor());
}

bool isOpen() { return state.window != nullptr; }

void close() {
    if (!state.window) return;
    glfwMakeContextCurrent(state.window);
    if (currentRenderer() == state.renderer.get()) setCurrentRenderer(nullptr);
    state.frame->release();
    state.frame.reset();
    state.renderer.reset();
    input::detach();
    glfwDestroyWindow(state.window);
    state.window = nullptr;
    state.width = state.height = 0;
    glfwTerminate();
}

void makeCurrent() { glfwMakeContextCurrent(state.window); }

void show() { glfwShowWindow(state.window); }

void beginFrame() {
    fitFrame();
    state.frame->bind();
    int w = state.frame->width();
    int h = state.frame->height();
    glViewport(0, 0, w, h);
    if (ofGetBackgroundAuto()) state.renderer->clear(ofGetBackgroundColor());
    state.renderer->beginFrame(w, h);
}

void endFrame() {
    if (!ofGetBackgroundAuto() && state.framesSinceResize < 3) state.renderer->clear(ofGetBackgroundColor());
    ++state.framesSinceResize;
    state.frame->present();
    glfwSwapBuffers(state.window);
    state.frame->bind();
}

bool closeAsked() { return glfwWindowShouldClose(state.window); }

}  // namespace of::kit::window

int ofGetWidth() { return state.window ? state.width : 0; }
int ofGetHeight() { return state.window ? state.height : 0; }
