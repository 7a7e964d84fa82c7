#pragma once
// Turns the windowing library's separate key and character callbacks into the
// kit's key events: each press carries the character it types, releases carry
// the code of their press. Main thread only.

#include <functional>
#include <optional>
#include <vector>

#include "ofEvents.h"

namespace of::kit {

class KeyInput {
public:
    using Sink = std::function<void(ofKeyEventArgs::Type type, int key)>;
    explicit KeyInput(Sink sink);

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
        bool typed;   // its press carried a character
    };

    void deliverPending();
    Held* findHeld(int glfwKey, int scancode);

    Sink sink;
    std::optional<Pending> pending;
    std::vector<Held> held;  // in the order of their presses
};

}  // namespace of::kit
