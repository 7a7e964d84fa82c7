#pragma once
// Turns the windowing library's separate key and character callbacks into the
// kit's key events: each press carries the character it types, each release
// the character that a press of its key would type with the modifiers held at
// that moment, looked up in the keyboard map. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ofEvents.h"

struct _XDisplay;

namespace of::kit {

// The keyboard map (libxkbcommon) that releases are coded with: what a key
// types with the modifiers and locks of the moment. The modifiers follow the
// keys as they go down and up. Keys are X keycodes, GLFW's scancodes on X11.
// Main thread only.
class XkbKeymap {
public:
    // Compiled from layout names ("us", "de", ...), with no X server: for tests.
    // nullptr when they do not compile.
    static std::unique_ptr<XkbKeymap> fromNames(const char* layout, const char* variant = "");
    // The X server's keymap and current state, over the connection of this
    // Xlib display (GLFW's). nullptr without a display or the XKB extension.
    // Blocks for a few round trips to that X server.
    static std::unique_ptr<XkbKeymap> fromX11(_XDisplay* display);
    ~XkbKeymap();

    void update(int keycode, bool down);
    // The codepoint the key types now; 0 when it types none.
    unsigned int typed(int keycode) const;
    // Takes keymap and state anew from the X server (keys, locks and layouts
    // may have changed while the window had no focus). A few round trips;
    // nothing for a compiled keymap.
    void resync();

    struct Impl;

private:
    explicit XkbKeymap(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl;
};

class KeyInput {
public:
    using Sink = std::function<void(ofKeyEventArgs::Type type, int key)>;
    // Without a keymap a release carries its press's code.
    explicit KeyInput(Sink sink, std::unique_ptr<XkbKeymap> keymap = nullptr);

    // GLFW's callbacks, with GLFW's values (GLFW_KEY_*, GLFW_PRESS/REPEAT/RELEASE, GLFW_MOD_*).
    void onKey(int glfwKey, int scancode, int action, int mods);
    void onChar(unsigned int codepoint);
    void onFocus(bool focused);

    // Delivers what is complete; called once glfwPollEvents has returned.
    void flush();

private:
    // A press, or repeat, whose character may still follow.
    struct Pending {
        int glfwKey;
        int scancode;
        int code;     // the kit's code of a special key, or the held key's code on a repeat
        bool fixed;   // code is final; a character only gets swallowed
        int typed;    // first UTF-16 unit of the character, -1 while none came
    };
    struct Held {
        int glfwKey;
        int scancode;
        int code;
        bool special;  // a key of the kit's own codes, whatever it types
        bool typed;    // its press carried a character
    };

    void deliverPending();
    Held* findHeld(int glfwKey, int scancode);
    int releaseCode(const Held& held, int mods) const;

    Sink sink;
    std::unique_ptr<XkbKeymap> keymap;
    std::optional<Pending> pending;
    std::vector<Held> held;  // in the order of their presses
};

}  // namespace of::kit
