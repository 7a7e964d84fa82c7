#include "KeyInput.h"

#include <GLFW/glfw3.h>

#include <utility>

namespace of::kit {

namespace {

// Keys that arrive as the kit's own codes, whatever character they type.
std::optional<int> specialCode(int glfwKey) {
    if (glfwKey >= GLFW_KEY_F1 && glfwKey <= GLFW_KEY_F25) return OF_KEY_F1 + (glfwKey - GLFW_KEY_F1);
    switch (glfwKey) {
        case GLFW_KEY_ESCAPE: return OF_KEY_ESC;
        case GLFW_KEY_ENTER:
        case GLFW_KEY_KP_ENTER: return OF_KEY_RETURN;
        case GLFW_KEY_TAB: return OF_KEY_TAB;
        case GLFW_KEY_BACKSPACE: return OF_KEY_BACKSPACE;
        case GLFW_KEY_DELETE: return OF_KEY_DEL;
        case GLFW_KEY_LEFT: return OF_KEY_LEFT;
        case GLFW_KEY_RIGHT: return OF_KEY_RIGHT;
        case GLFW_KEY_UP: return OF_KEY_UP;
        case GLFW_KEY_DOWN: return OF_KEY_DOWN;
        case GLFW_KEY_PAGE_UP: return OF_KEY_PAGE_UP;
        case GLFW_KEY_PAGE_DOWN: return OF_KEY_PAGE_DOWN;
        case GLFW_KEY_HOME: return OF_KEY_HOME;
        case GLFW_KEY_END: return OF_KEY_END;
        case GLFW_KEY_INSERT: return OF_KEY_INSERT;
        case GLFW_KEY_LEFT_SHIFT: return OF_KEY_LEFT_SHIFT;
        case GLFW_KEY_RIGHT_SHIFT: return OF_KEY_RIGHT_SHIFT;
        case GLFW_KEY_LEFT_CONTROL: return OF_KEY_LEFT_CONTROL;
        case GLFW_KEY_RIGHT_CONTROL: return OF_KEY_RIGHT_CONTROL;
        case GLFW_KEY_LEFT_ALT: return OF_KEY_LEFT_ALT;
        case GLFW_KEY_RIGHT_ALT: return OF_KEY_RIGHT_ALT;
        case GLFW_KEY_LEFT_SUPER: return OF_KEY_LEFT_SUPER;
        case GLFW_KEY_RIGHT_SUPER: return OF_KEY_RIGHT_SUPER;
        default: return std::nullopt;
    }
}

// First UTF-16 unit of a codepoint; -1 for values that are not one.
int firstUtf16Unit(unsigned int codepoint) {
    if (codepoint <= 0xFFFF) return static_cast<int>(codepoint);
    if (codepoint <= 0x10FFFF) return static_cast<int>(0xD800 + ((codepoint - 0x10000) >> 10));
    return -1;
}

}  // namespace

KeyInput::KeyInput(Sink sink) : sink(std::move(sink)) {}

// The modifiers are not needed: the character callback brings the character
// already shaped by them and by the keyboard layout.
void KeyInput::onKey(int glfwKey, int scancode, int action, int /*mods*/) {
    deliverPending();
    if (action == GLFW_PRESS || action == GLFW_REPEAT) {
        if (const Held* h = findHeld(glfwKey, scancode)) {
            pending = Pending{glfwKey, scancode, h->code, true, -1};
        } else if (auto special = specialCode(glfwKey)) {
            pending = Pending{glfwKey, scancode, *special, true, -1};
        } else {
            pending = Pending{glfwKey, scancode, -1, false, -1};
        }
        return;
    }
    if (action == GLFW_RELEASE) {
        // GLFW also releases on focus loss what it still holds; those keys
        // are gone from here by then, so nothing is released twice.
        Held* h = findHeld(glfwKey, scancode);
        if (!h) return;
        const int code = h->code;
        held.erase(held.begin() + (h - held.data()));
        sink(ofKeyEventArgs::Released, code);
    }
}

void KeyInput::onChar(unsigned int codepoint) {
    const int unit = firstUtf16Unit(codepoint);
    if (unit < 0) return;
    if (pending) {
        // Only the first character a press types counts.
        if (pending->typed < 0) pending->typed = unit;
        return;
    }
    // Text with no key press of its own (an input method's commit): there is
    // no key to hold, so it has no release.
    sink(ofKeyEventArgs::Pressed, unit);
}

void KeyInput::onFocus(bool focused) {
    deliverPending();
    if (focused) return;
    std::vector<Held> released;
    released.swap(held);
    for (const Held& h : released) sink(ofKeyEventArgs::Released, h.typed ? -1 : h.code);
}

void KeyInput::flush() { deliverPending(); }

void KeyInput::deliverPending() {
    if (!pending) return;
    const Pending p = *pending;
    pending.reset();
    const int code = p.fixed ? p.code : p.typed;
    if (!findHeld(p.glfwKey, p.scancode)) held.push_back(Held{p.glfwKey, p.scancode, code, !p.fixed && p.typed >= 0});
    sink(ofKeyEventArgs::Pressed, code);
}

KeyInput::Held* KeyInput::findHeld(int glfwKey, int scancode) {
    for (Held& h : held) {
        if (h.glfwKey == glfwKey && h.scancode == scancode) return &h;
    }
    return nullptr;
}

}  // namespace of::kit
