#pragma once
// The kit's window and main loop, on GLFW with an OpenGL 2.1 context.
// Everything here runs on the main thread.

#include <cstdint>
#include <string>

class ofBaseApp;

enum ofWindowMode { OF_WINDOW = 0, OF_FULLSCREEN = 1, OF_GAME_MODE = 2 };

// Starts the kit's clock and creates the one window: hidden, empty title,
// resizable and decorated, OpenGL 2.1 with fixed-function drawing, 4x
// multisampling, RGBA 8, depth 24, double-buffered, vertical sync on. The GL
// context is current on return. Without a display: one fatal line, exit(1).
void ofSetupOpenGL(int width, int height, ofWindowMode mode);

// Takes ownership of app, calls setup, runs the main loop until a close
// request, runs the exit event once, deletes app, shuts the kit down.
int ofRunApp(ofBaseApp* app);

// Waits after each frame's draw until the next period of 1/fps begins.
void ofSetFrameRate(int fps);
int ofGetTargetFrameRate();
float ofGetFrameRate();          // measured
uint64_t ofGetFrameNum();

int ofGetWidth();
int ofGetHeight();

// Whether Escape closes the window, after the application has seen the key. On by default.
void ofSetEscapeQuitsApp(bool quits);

// Records a close request; the loop ends between frames. Safe from any thread
// and from a signal handler.
void ofRequestClose();
