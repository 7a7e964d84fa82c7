#pragma once
// The kit's one window on GLFW 3 and GLEW: its OpenGL context, the
// persistent frame every picture is drawn into, the renderer, and the input
// beside it (GlfwInput.h). Main thread only.

#include "ofAppRunner.h"

namespace of::kit::window {

// Creates the window as ofSetupOpenGL promises, with its context current, the
// frame allocated and set up for drawing. Without a display or OpenGL: one
// fatal line, exit(1).
void open(int width, int height, ofWindowMode mode);
bool isOpen();
// Frees the frame and the renderer, destroys the window, ends GLFW.
void close();

void makeCurrent();
void show();
// Viewport, the clear when automatic clearing is on, screen projection.
void beginFrame();
// After the draw and the frame-rate wait: the wipe of the first frames when
// clearing is off, then the frame onto the screen.
void endFrame();
// Whether the window manager asked the window to close (the close button).
bool closeAsked();

}  // namespace of::kit::window
