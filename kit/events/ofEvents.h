/*
 * Declares the argument types carried by the core events, the key and mouse-button codes, and the
 * ofCoreEvents bundle that ofEvents() hands out. Input code fills an argument object and fires the
 * matching event; listeners read or change it through the reference they receive.
 */
#pragma once
// The kit's core events and their arguments. The main loop fires them on the
// main thread; the application listens at OF_EVENT_ORDER_APP (100), panels
// before it (0) for input and after it (200) for drawing.

#include <string>
#include <vector>

#include "ofEvent.h"

class ofEventArgs {};

// Key codes of the kit for keys that type no character. None lies between 97 and 122.
enum {
    OF_KEY_RETURN = 13,
    OF_KEY_ESC = 27,
    OF_KEY_TAB = 9,
    OF_KEY_BACKSPACE = 8,
    OF_KEY_DEL = 127,

    // Special keys sit above 0x100, beyond any single-byte character: F1 is 0x101, F12 is 0x10C,
    // and the arrows start at 0x164.
    OF_KEY_MODIFIER = 0x0100,
    OF_KEY_F1 = OF_KEY_MODIFIER + 1,
    OF_KEY_F2, OF_KEY_F3, OF_KEY_F4, OF_KEY_F5, OF_KEY_F6, OF_KEY_F7, OF_KEY_F8, OF_KEY_F9, OF_KEY_F10,
    OF_KEY_F11, OF_KEY_F12, OF_KEY_F13, OF_KEY_F14, OF_KEY_F15, OF_KEY_F16, OF_KEY_F17, OF_KEY_F18,
    OF_KEY_F19, OF_KEY_F20, OF_KEY_F21, OF_KEY_F22, OF_KEY_F23, OF_KEY_F24, OF_KEY_F25,
    OF_KEY_LEFT = OF_KEY_MODIFIER + 100,
    OF_KEY_UP, OF_KEY_RIGHT, OF_KEY_DOWN, OF_KEY_PAGE_UP, OF_KEY_PAGE_DOWN, OF_KEY_HOME, OF_KEY_END,
    OF_KEY_INSERT,
    // Modifier codes are single bits above the special keys, so key & OF_KEY_SHIFT is non-zero for
    // either shift key.
    OF_KEY_CONTROL = 0x200,
    OF_KEY_ALT = 0x400,
    OF_KEY_SHIFT = 0x800,
    OF_KEY_SUPER = 0x1000,
    // Low bit 1 or 2 tells the sides apart: OF_KEY_LEFT_SHIFT is 0x801, OF_KEY_RIGHT_SHIFT is
    // 0x802.
    OF_KEY_LEFT_SHIFT = OF_KEY_SHIFT | 1,
    OF_KEY_RIGHT_SHIFT = OF_KEY_SHIFT | 2,
    OF_KEY_LEFT_CONTROL = OF_KEY_CONTROL | 1,
    OF_KEY_RIGHT_CONTROL = OF_KEY_CONTROL | 2,
    OF_KEY_LEFT_ALT = OF_KEY_ALT | 1,
    OF_KEY_RIGHT_ALT = OF_KEY_ALT | 2,
    OF_KEY_LEFT_SUPER = OF_KEY_SUPER | 1,
    OF_KEY_RIGHT_SUPER = OF_KEY_SUPER | 2,
};

class ofKeyEventArgs : public ofEventArgs {
public:
    enum Type { Pressed, Released };
    ofKeyEventArgs() = default;
    ofKeyEventArgs(Type type, int key) : type(type), key(key) {}
    Type type = Pressed;
    // -1 marks arguments built without a key.
    int key = -1;
};

enum ofMouseButton { OF_MOUSE_BUTTON_LEFT = 0, OF_MOUSE_BUTTON_RIGHT = 1, OF_MOUSE_BUTTON_MIDDLE = 2 };

class ofMouseEventArgs : public ofEventArgs {
public:
    enum Type { Pressed, Moved, Released, Dragged, Scrolled, Entered, Exited };
    ofMouseEventArgs() = default;
    ofMouseEventArgs(Type type, float x, float y, int button = 0) : type(type), x(x), y(y), button(button) {}
    Type type = Moved;
    float x = 0;
    float y = 0;
    int button = 0;
    // The constructor does not set the scroll amounts; they stay zero unless the sender assigns
    // them.
    float scrollX = 0;
    float scrollY = 0;
};

class ofResizeEventArgs : public ofEventArgs {
public:
    ofResizeEventArgs() = default;
    ofResizeEventArgs(int width, int height) : width(width), height(height) {}
    int width = 0;
    int height = 0;
};

// Paths of the dropped files and the point where they were dropped.
class ofDragInfo {
public:
    std::vector<std::string> files;
    float x = 0;
    float y = 0;
};

class ofMessage {
public:
    ofMessage() = default;
    explicit ofMessage(std::string message) : message(std::move(message)) {}
    std::string message;
};

// Each event keeps its own listener list, lock and enabled flag, so disabling one leaves the
// others firing.
class ofCoreEvents {
public:
    ofEvent<ofEventArgs> setup;
    ofEvent<ofEventArgs> update;
    ofEvent<ofEventArgs> draw;
    ofEvent<ofEventArgs> exit;

    ofEvent<ofResizeEventArgs> windowResized;

    ofEvent<ofKeyEventArgs> keyPressed;
    ofEvent<ofKeyEventArgs> keyReleased;

    ofEvent<ofMouseEventArgs> mouseMoved;
    ofEvent<ofMouseEventArgs> mouseDragged;
    ofEvent<ofMouseEventArgs> mousePressed;
    ofEvent<ofMouseEventArgs> mouseReleased;
    ofEvent<ofMouseEventArgs> mouseScrolled;
    ofEvent<ofMouseEventArgs> mouseEntered;
    ofEvent<ofMouseEventArgs> mouseExited;

    ofEvent<ofDragInfo> fileDragEvent;
    ofEvent<ofMessage> messageEvent;
};

// The one set of core events of the process.
ofCoreEvents& ofEvents();
