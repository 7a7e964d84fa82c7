// The kit's window and main loop on GLFW 3 and GLEW.
//
// Close requests: the window's close button, Escape (after the key's
// listeners ran, while ofSetEscapeQuitsApp is on), ofRequestClose() and the
// signals SIGTERM, SIGQUIT, SIGINT, SIGHUP and SIGABRT all set one
// async-signal-safe flag; the loop looks at it between frames. The signal
// handlers are installed at the end of ofSetupOpenGL and the previous
// dispositions restored when ofRunApp returns.
//
// SIGABRT: sent from outside (kill -ABRT) it is a close request like the
// others and the program ends cleanly with status 0. Raised by the program
// itself through abort() (a failed assertion, std::terminate), the handler
// records the request and returns, and abort() then restores the default
// action and raises the signal again, so the process still dies at once with
// SIGABRT, as it should: after such a failure nothing of the program's state
// is fit for a clean shutdown.

#include "ofAppRunner.h"

#include <GL/glew.h>
// glew.h first
#include <GLFW/glfw3.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <cerrno>
#include <memory>
#include <string>

#include "GlFrame.h"
#include "GlRenderer.h"
#include "KeyInput.h"
#include "ofBaseApp.h"
#include "ofEvents.h"
#include "ofGraphics.h"
#include "ofLog.h"
#include "ofSoundPlayer.h"
#include "ofTime.h"
#include "ofTrueTypeFont.h"

namespace {

const char* const kModule = "ofAppGLFWWindow";

volatile std::sig_atomic_t closeRequested = 0;

constexpr int kSignals[] = {SIGTERM, SIGQUIT, SIGINT, SIGHUP, SIGABRT};
constexpr int kSignalCount = int(sizeof(kSignals) / sizeof(kSignals[0]));
struct sigaction previousActions[kSignalCount];
bool signalsInstalled = false;

void onSignal(int) { closeRequested = 1; }

void installSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &action, &previousActions[i]);
    signalsInstalled = true;
}

void restoreSignalHandlers() {
    if (!signalsInstalled) return;
    for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &previousActions[i], nullptr);
    signalsInstalled = false;
}

struct WindowState {
    GLFWwindow* window = nullptr;
    std::unique_ptr<of::kit::GlFrame> frame;
    std::unique_ptr<of::kit::GlRenderer> renderer;
    std::unique_ptr<of::kit::KeyInput> keys;
    int width = 0;  // framebuffer size in pixels
    int height = 0;
    int windowWidth = 0;  // window size in screen units (cursor positions)
    int windowHeight = 0;
    int framesSinceResize = 0;

    double mouseX = 0;
    double mouseY = 0;
    int buttonsHeld = 0;  // bit per GLFW button
    int lastButton = 0;
};

WindowState state;
std::string lastGlfwError;

bool escapeQuits = true;
int targetFps = 0;
int64_t periodNanos = 0;  // 0: no frame-rate limit
int64_t nextDeadline = 0;
uint64_t frameNum = 0;
float measuredFps = 0;
constexpr uint64_t kFrameEnds = 32;
int64_t frameEnds[kFrameEnds];
uint64_t frameEndCount = 0;

void onGlfwError(int, const char* description) { lastGlfwError = description ? description : ""; }

[[noreturn]] void failWindow(const std::string& what) {
    ofLogFatalError(kModule) << what;
    glfwTerminate();
    std::exit(1);
}

// Window coordinates to framebuffer pixels (equal on X11; not on scaled displays).
void toPixels(double& x, double& y) {
    int ww = state.windowWidth, wh = state.windowHeight;
    if (ww > 0 && wh > 0 && state.width > 0 && state.height > 0 && (ww != state.width || wh != state.height)) {
        x = x * state.width / ww;
        y = y * state.height / wh;
    }
}

void onWindowSize(GLFWwindow*, int width, int height) {
    state.windowWidth = width;
    state.windowHeight = height;
}

void notifyMouse(ofEvent<ofMouseEventArgs>& event, ofMouseEventArgs::Type type, int button) {
    ofMouseEventArgs args(type, float(state.mouseX), float(state.mouseY), button);
    ofNotifyEvent(event, args);
}

void onCursorPos(GLFWwindow*, double x, double y) {
    toPixels(x, y);
    state.mouseX = x;
    state.mouseY = y;
    if (state.buttonsHeld) notifyMouse(ofEvents().mouseDragged, ofMouseEventArgs::Dragged, state.lastButton);
    else notifyMouse(ofEvents().mouseMoved, ofMouseEventArgs::Moved, 0);
}

void onMouseButton(GLFWwindow*, int button, int action, int) {
    if (button < 0 || button > 30) return;
    if (action == GLFW_PRESS) {
        state.buttonsHeld |= 1 << button;
        state.lastButton = button;
        notifyMouse(ofEvents().mousePressed, ofMouseEventArgs::Pressed, button);
    } else if (action == GLFW_RELEASE) {
        state.buttonsHeld &= ~(1 << button);
        notifyMouse(ofEvents().mouseReleased, ofMouseEventArgs::Released, button);
    }
}

void onScroll(GLFWwindow*, double dx, double dy) {
    ofMouseEventArgs args(ofMouseEventArgs::Scrolled, float(state.mouseX), float(state.mouseY), 0);
    args.scrollX = float(dx);
    args.scrollY = float(dy);
    ofNotifyEvent(ofEvents().mouseScrolled, args);
}

void onCursorEnter(GLFWwindow* window, int entered) {
    double x = 0, y = 0;
    glfwGetCursorPos(window, &x, &y);
    toPixels(x, y);
    state.mouseX = x;
    state.mouseY = y;
    if (entered) notifyMouse(ofEvents().mouseEntered, ofMouseEventArgs::Entered, 0);
    else notifyMouse(ofEvents().mouseExited, ofMouseEventArgs::Exited, 0);
}

void onDrop(GLFWwindow*, int count, const char** paths) {
    ofDragInfo info;
    for (int i = 0; i < count; ++i) info.files.emplace_back(paths[i]);
    info.x = float(state.mouseX);
    info.y = float(state.mouseY);
    ofNotifyEvent(ofEvents().fileDragEvent, info);
}

// A new size: a new frame of that size, cleared to the background colour, and
// the three-frame wipe starts over.
void onFramebufferSize(GLFWwindow*, int width, int height) {
    if (width == state.width && height == state.height) return;
    state.width = width;
    state.height = height;
    state.framesSinceResize = 0;
    if (width > 0 && height > 0) {
        state.frame->allocate(width, height);
        state.frame->bind();
        glViewport(0, 0, width, height);
        state.renderer->clear(ofGetBackgroundColor());
    }
    ofResizeEventArgs args(width, height);
    ofNotifyEvent(ofEvents().windowResized, args);
}

void onKey(GLFWwindow*, int key, int scancode, int action, int mods) {
    if (state.keys) state.keys->onKey(key, scancode, action, mods);
}
void onChar(GLFWwindow*, unsigned int codepoint) {
    if (state.keys) state.keys->onChar(codepoint);
}
void onFocus(GLFWwindow*, int focused) {
    if (state.keys) state.keys->onFocus(focused != 0);
}

// The key events' last stop: panels (0) and the application (100) have seen
// the key; a press of Escape then asks the window to close.
void deliverKey(ofKeyEventArgs::Type type, int key) {
    ofKeyEventArgs args(type, key);
    if (type == ofKeyEventArgs::Pressed) {
        ofNotifyEvent(ofEvents().keyPressed, args);
        if (key == OF_KEY_ESC && escapeQuits) closeRequested = 1;
    } else {
        ofNotifyEvent(ofEvents().keyReleased, args);
    }
}

// Viewport, optional clear, screen projection and default GL state.
void beginFrame() {
    state.frame->bind();
    int w = state.frame->width();
    int h = state.frame->height();
    glViewport(0, 0, w, h);
    if (ofGetBackgroundAuto()) state.renderer->clear(ofGetBackgroundColor());
    state.renderer->beginFrame(w, h);
}

void waitForFramePeriod() {
    if (periodNanos <= 0) return;
    int64_t now = of::kit::monotonicNanos();
    // A frame that missed its period waits for the next one to begin as well:
    // presented at once, it would come less than a period before the next.
    // Missed periods are not made up.
    if (now > nextDeadline) nextDeadline += periodNanos * ((now - nextDeadline + periodNanos - 1) / periodNanos);
    timespec until;
    until.tv_sec = time_t(nextDeadline / 1000000000);
    until.tv_nsec = long(nextDeadline % 1000000000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR && !closeRequested) {
    }
    nextDeadline += periodNanos;
}

// The measured rate: frames per second over the last (up to) 32 frame ends.
void measureFrame() {
    int64_t now = of::kit::monotonicNanos();
    frameEnds[frameEndCount % kFrameEnds] = now;
    ++frameEndCount;
    if (frameEndCount < 2) return;
    uint64_t span = frameEndCount < kFrameEnds ? frameEndCount : kFrameEnds;
    int64_t oldest = frameEnds[(frameEndCount - span) % kFrameEnds];
    if (now > oldest) measuredFps = float(double(span - 1) * 1e9 / double(now - oldest));
}

template <class Args, class Method>
void listen(ofEvent<Args>& event, ofBaseApp* app, Method method, bool add) {
    if (add) ofAddListener(event, app, method, OF_EVENT_ORDER_APP);
    else ofRemoveListener(event, app, method, OF_EVENT_ORDER_APP);
}

void appListeners(ofBaseApp* app, bool add) {
    ofCoreEvents& e = ofEvents();
    using A = ofBaseApp;
    listen(e.setup, app, static_cast<void (A::*)(ofEventArgs&)>(&A::setup), add);
    listen(e.update, app, static_cast<void (A::*)(ofEventArgs&)>(&A::update), add);
    listen(e.draw, app, static_cast<void (A::*)(ofEventArgs&)>(&A::draw), add);
    listen(e.exit, app, static_cast<void (A::*)(ofEventArgs&)>(&A::exit), add);
    listen(e.windowResized, app, static_cast<void (A::*)(ofResizeEventArgs&)>(&A::windowResized), add);
    listen(e.keyPressed, app, static_cast<void (A::*)(ofKeyEventArgs&)>(&A::keyPressed), add);
    listen(e.keyReleased, app, static_cast<void (A::*)(ofKeyEventArgs&)>(&A::keyReleased), add);
    listen(e.mouseMoved, app, static_cast<void (A::*)(ofMouseEventArgs&)>(&A::mouseMoved), add);
    listen(e.mouseDragged, app, static_cast<void (A::*)(ofMouseEventArgs&)>(&A::mouseDragged), add);
    listen(e.mousePressed, app, static_cast<void (A::*)(ofMouseEventArgs&)>(&A::mousePressed), add);
    listen(e.mouseReleased, app, static_cast<void (A::*)(ofMouseEventArgs&)>(&A::mouseReleased), add);
    listen(e.mouseScrolled, app, static_cast<void (A::*)(ofMouseEventArgs&)>(&A::mouseScrolled), add);
    listen(e.mouseEntered, app, static_cast<void (A::*)(ofMouseEventArgs&)>(&A::mouseEntered), add);
    listen(e.mouseExited, app, static_cast<void (A::*)(ofMouseEventArgs&)>(&A::mouseExited), add);
    listen(e.fileDragEvent, app, static_cast<void (A::*)(ofDragInfo&)>(&A::dragged), add);
    listen(e.messageEvent, app, static_cast<void (A::*)(ofMessage&)>(&A::messageReceived), add);
}

void closeWindow() {
    if (!state.window) return;
    glfwMakeContextCurrent(state.window);
    if (of::kit::currentRenderer() == state.renderer.get()) of::kit::setCurrentRenderer(nullptr);
    state.frame->release();
    state.frame.reset();
    state.renderer.reset();
    state.keys.reset();
    glfwDestroyWindow(state.window);
    state.window = nullptr;
    state.width = state.height = 0;
    state.windowWidth = state.windowHeight = 0;
    glfwTerminate();
    restoreSignalHandlers();
}

}  // namespace

namespace of::kit {
GlFrame* currentFrame() { return state.window ? state.frame.get() : nullptr; }
}  // namespace of::kit

void ofSetupOpenGL(int width, int height, ofWindowMode mode) {
    ofResetElapsedTimeCounter();
    if (state.window) closeWindow();
    closeRequested = 0;
    frameNum = 0;
    measuredFps = 0;
    frameEndCount = 0;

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
    glfwGetWindowSize(state.window, &state.windowWidth, &state.windowHeight);
    state.frame = std::make_unique<of::kit::GlFrame>();
    state.frame->init();
    state.frame->allocate(state.width, state.height);
    state.renderer = std::make_unique<of::kit::GlRenderer>();
    of::kit::setCurrentRenderer(state.renderer.get());
    state.framesSinceResize = 0;
    state.buttonsHeld = 0;
    state.keys = std::make_unique<of::kit::KeyInput>(deliverKey);

    glfwSetKeyCallback(state.window, onKey);
    glfwSetCharCallback(state.window, onChar);
    glfwSetWindowFocusCallback(state.window, onFocus);
    glfwSetCursorPosCallback(state.window, onCursorPos);
    glfwSetMouseButtonCallback(state.window, onMouseButton);
    glfwSetScrollCallback(state.window, onScroll);
    glfwSetCursorEnterCallback(state.window, onCursorEnter);
    glfwSetDropCallback(state.window, onDrop);
    glfwSetWindowSizeCallback(state.window, onWindowSize);
    glfwSetFramebufferSizeCallback(state.window, onFramebufferSize);

    // A defined first picture, and the screen set up for drawing in setup.
    beginFrame();
    if (!ofGetBackgroundAuto()) state.renderer->clear(ofGetBackgroundColor());

    installSignalHandlers();
}

int ofRunApp(ofBaseApp* app) {
    if (!state.window) {
        ofLogFatalError(kModule) << "ofRunApp: no window; call ofSetupOpenGL first";
        delete app;
        return 1;
    }
    appListeners(app, true);
    glfwMakeContextCurrent(state.window);

    // Setup sees the window hidden, the frame bound and the screen projection.
    beginFrame();
    ofEventArgs args;
    ofNotifyEvent(ofEvents().setup, args);

    bool shown = false;
    while (!closeRequested) {
        ofNotifyEvent(ofEvents().update, args);
        if (!shown) {
            glfwShowWindow(state.window);
            shown = true;
        }
        beginFrame();
        ofNotifyEvent(ofEvents().draw, args);
        waitForFramePeriod();
        if (!ofGetBackgroundAuto() && state.framesSinceResize < 3) state.renderer->clear(ofGetBackgroundColor());
        ++state.framesSinceResize;
        state.frame->present();
        glfwSwapBuffers(state.window);
        state.frame->bind();
        ++frameNum;
        measureFrame();

        glfwPollEvents();
        if (state.keys) state.keys->flush();
        if (glfwWindowShouldClose(state.window)) closeRequested = 1;
    }

    ofNotifyEvent(ofEvents().exit, args);
    appListeners(app, false);
    delete app;

    ofSoundShutdown();
    ofTrueTypeShutdown();
    closeWindow();
    return 0;
}

void ofSetFrameRate(int fps) {
    targetFps = fps > 0 ? fps : 0;
    periodNanos = fps > 0 ? int64_t(1000000000) / fps : 0;
    nextDeadline = of::kit::monotonicNanos() + periodNanos;
}

int ofGetTargetFrameRate() { return targetFps; }
float ofGetFrameRate() { return measuredFps; }
uint64_t ofGetFrameNum() { return frameNum; }

int ofGetWidth() { return state.window ? state.width : 0; }
int ofGetHeight() { return state.window ? state.height : 0; }

void ofSetEscapeQuitsApp(bool quits) { escapeQuits = quits; }

void ofRequestClose() { closeRequested = 1; }
