#pragma once
// The window's input: GLFW's key, character, focus, mouse and drop callbacks
// turned into the kit's events. Keys go through KeyInput; cursor positions
// are turned from window units into framebuffer pixels. Main thread only.

struct GLFWwindow;

namespace of::kit::input {

// Installs the callbacks on the window; no button is held.
void attach(GLFWwindow* window);
// Handles what the windowing library holds (input, resizes, close requests),
// then delivers key presses whose character is known by now.
void handlePending();
// Forgets the window; before it is destroyed.
void detach();

// Whether a press of Escape asks the window to close, after every listener saw it.
void setEscapeQuits(bool quits);

}  // namespace of::kit::input
