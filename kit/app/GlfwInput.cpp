/*
 * Turns GLFW's window callbacks into the kit's mouse, drop and key events, using one shared
 * InputState. Mouse callbacks convert cursor positions from window units to framebuffer pixels and
 * store them, so scroll and drop events reuse the last stored position. Key, character and focus
 * callbacks go to KeyInput, which later calls deliverKey as its sink. attach must come before
 * handlePending, and detach before the window is destroyed; while keys is null, key callbacks do
 * nothing.
 */
#include "GlfwInput.h"

#include <GLFW/glfw3.h>

#include <memory>

#include "CloseRequest.h"
#include "KeyInput.h"
#include "ofAppRunner.h"
#include "ofEvents.h"

// From glfw3native.h, whose X11 part needs the Xrandr headers.
extern "C" _XDisplay* glfwGetX11Display(void);

namespace {

struct InputState {
    std::unique_ptr<of::kit::KeyInput> keys;
    int windowWidth = 0;  // window size in screen units (cursor positions)
    int windowHeight = 0;

    double mouseX = 0;
    double mouseY = 0;
    int buttonsHeld = 0;  // bit per GLFW button
    // The button reported with drags: the most recent press, even if released since. Press 0,
    // press 1, release 1, and drags still report 1 while 0 is held.
    int lastButton = 0;
};

InputState state;
bool escapeQuits = true;

// Window coordinates to framebuffer pixels (equal on X11; not on scaled displays).
void toPixels(double& x, double& y) {
    // Scales only when both sizes are known and differ: a window of 800x600 with a framebuffer of
    // 1600x1200 turns (100, 50) into (200, 100).
    int ww = state.windowWidth, wh = state.windowHeight;
    int width = ofGetWidth(), height = ofGetHeight();
    if (ww > 0 && wh > 0 && width > 0 && height > 0 && (ww != width || wh != height)) {
        x = x * width / ww;
        y = y * height / wh;
    }
}

// Keeps the size in screen units, which toPixels compares against the pixel size from ofGetWidth
// and ofGetHeight.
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
    // Any held button turns a movement into a drag.
    if (state.buttonsHeld) notifyMouse(ofEvents().mouseDragged, ofMouseEventArgs::Dragged, state.lastButton);
    else notifyMouse(ofEvents().mouseMoved, ofMouseEventArgs::Moved, 0);
}

void onMouseButton(GLFWwindow*, int button, int action, int) {
    // Caps the button at 30 so that 1 << button stays a positive int.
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
    // Asks GLFW for the position, so Entered and Exited carry a fresh one.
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
        // Escape closes only after every keyPressed listener has seen it.
        if (key == OF_KEY_ESC && escapeQuits) of::kit::requestClose();
    } else {
        ofNotifyEvent(ofEvents().keyReleased, args);
    }
}

}  // namespace

namespace of::kit::input {

void attach(GLFWwindow* window) {
    // Reads the starting size, because the size callback fires only on a change.
    glfwGetWindowSize(window, &state.windowWidth, &state.windowHeight);
    state.buttonsHeld = 0;
    // Releases are coded through the X server's keymap; without one they carry their press's code.
    state.keys = std::make_unique<KeyInput>(deliverKey, XkbKeymap::fromX11(glfwGetX11Display()));

    glfwSetKeyCallback(window, onKey);
    glfwSetCharCallback(window, onChar);
    glfwSetWindowFocusCallback(window, onFocus);
    glfwSetCursorPosCallback(window, onCursorPos);
    glfwSetMouseButtonCallback(window, onMouseButton);
    glfwSetScrollCallback(window, onScroll);
    glfwSetCursorEnterCallback(window, onCursorEnter);
    glfwSetDropCallback(window, onDrop);
    glfwSetWindowSizeCallback(window, onWindowSize);
}

void handlePending() {
    // Flushing after the poll lets a press take the character that arrived in the same poll.
    glfwPollEvents();
    if (state.keys) state.keys->flush();
}

void detach() {
    state.keys.reset();
    // Zero sizes stop toPixels from scaling.
    state.windowWidth = state.windowHeight = 0;
}

void setEscapeQuits(bool quits) { escapeQuits = quits; }

}  // namespace of::kit::input

void ofSetEscapeQuitsApp(bool quits) { of::kit::input::setEscapeQuits(quits); }
