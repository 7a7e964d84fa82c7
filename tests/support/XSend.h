#pragma once
// Events sent to a window as a window manager or a keyboard would, for the
// tests that drive a real program through X. Include after other headers:
// Xlib's macros (None, Bool, Status, ...) clash with names in them.

#include <X11/Xlib.h>

namespace testsupport {

// What a window manager sends for the close button.
inline void sendCloseButton(Display* display, unsigned long window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

// A press and release of the key named by its X keysym name.
inline void sendKey(Display* display, unsigned long window, const char* keysym) {
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(keysym));
    for (int type : {KeyPress, KeyRelease}) {
        XEvent event{};
        event.xkey.type = type;
        event.xkey.display = display;
        event.xkey.window = window;
        event.xkey.root = DefaultRootWindow(display);
        event.xkey.time = CurrentTime;
        event.xkey.same_screen = True;
        event.xkey.keycode = code;
        XSendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
    }
    XFlush(display);
}

}  // namespace testsupport
