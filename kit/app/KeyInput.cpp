#include "KeyInput.h"

#include <GLFW/glfw3.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <utility>

// Last: Xlib's macros (None, Bool, Status, ...) clash with names above.
#include <X11/Xlib-xcb.h>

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

// What GLFW's character callback passes on: no control characters, and
// nothing while Ctrl or Alt is held.
bool glfwWouldType(unsigned int codepoint, int mods) {
    if (mods & (GLFW_MOD_CONTROL | GLFW_MOD_ALT)) return false;
    return codepoint >= 32 && (codepoint < 127 || codepoint >= 160);
}

}  // namespace

// ---- The keyboard map -------------------------------------------------------

struct XkbKeymap::Impl {
    xkb_context* context = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* state = nullptr;
    xcb_connection_t* connection = nullptr;  // none for a compiled keymap
    int32_t device = -1;

    ~Impl() {
        xkb_state_unref(state);
        xkb_keymap_unref(keymap);
        xkb_context_unref(context);
    }

    // The server's keymap and state; the old ones stay when it does not answer well.
    bool loadFromServer() {
        xkb_keymap* next = xkb_x11_keymap_new_from_device(context, connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (!next) return false;
        xkb_state* nextState = xkb_x11_state_new_from_device(next, connection, device);
        if (!nextState) {
            xkb_keymap_unref(next);
            return false;
        }
        xkb_state_unref(state);
        xkb_keymap_unref(keymap);
        keymap = next;
        state = nextState;
        return true;
    }
};

XkbKeymap::XkbKeymap(std::unique_ptr<Impl> impl) : impl(std::move(impl)) {}
XkbKeymap::~XkbKeymap() = default;

std::unique_ptr<XkbKeymap> XkbKeymap::fromNames(const char* layout, const char* variant) {
    auto impl = std::make_unique<Impl>();
    impl->context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
    if (!impl->context) return nullptr;
    const xkb_rule_names names{"evdev", "pc105", layout, variant, ""};
    impl->keymap = xkb_keymap_new_from_names(impl->context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!impl->keymap) return nullptr;
    impl->state = xkb_state_new(impl->keymap);
    if (!impl->state) return nullptr;
    return std::unique_ptr<XkbKeymap>(new XkbKeymap(std::move(impl)));
}

std::unique_ptr<XkbKeymap> XkbKeymap::fromX11(_XDisplay* display) {
    if (!display) return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->connection = XGetXCBConnection(display);
    if (!impl->connection ||
        !xkb_x11_setup_xkb_extension(impl->connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr))
        return nullptr;
    impl->device = xkb_x11_get_core_keyboard_device_id(impl->connection);
    if (impl->device < 0) return nullptr;
    impl->context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!impl->context || !impl->loadFromServer()) return nullptr;
    return std::unique_ptr<XkbKeymap>(new XkbKeymap(std::move(impl)));
}

void XkbKeymap::update(int keycode, bool down) {
    if (keycode > 0) xkb_state_update_key(impl->state, xkb_keycode_t(keycode), down ? XKB_KEY_DOWN : XKB_KEY_UP);
}

unsigned int XkbKeymap::typed(int keycode) const {
    return keycode > 0 ? xkb_state_key_get_utf32(impl->state, xkb_keycode_t(keycode)) : 0;
}

void XkbKeymap::resync() {
    if (impl->connection) impl->loadFromServer();
}

// ---- Key events -------------------------------------------------------------

KeyInput::KeyInput(Sink sink, std::unique_ptr<XkbKeymap> keymap) : sink(std::move(sink)), keymap(std::move(keymap)) {}

// A press needs no modifiers: the character callback brings the character
// already shaped by them and by the layout. A release looks its character up
// with the modifiers of that moment, before its own key goes up.
void KeyInput::onKey(int glfwKey, int scancode, int action, int mods) {
    deliverPending();
    if (action == GLFW_PRESS || action == GLFW_REPEAT) {
        if (const Held* h = findHeld(glfwKey, scancode)) {
            pending = Pending{glfwKey, scancode, h->code, true, -1};
        } else if (auto special = specialCode(glfwKey)) {
            pending = Pending{glfwKey, scancode, *special, true, -1};
        } else {
            pending = Pending{glfwKey, scancode, -1, false, -1};
        }
        if (keymap && action == GLFW_PRESS) keymap->update(scancode, true);
        return;
    }
    if (action == GLFW_RELEASE) {
        // GLFW also releases on focus loss what it still holds; those keys
        // are gone from here by then, so nothing is released twice.
        Held* h = findHeld(glfwKey, scancode);
        const int code = h ? releaseCode(*h, mods) : -1;
        if (keymap) keymap->update(scancode, false);
        if (!h) return;
        held.erase(held.begin() + (h - held.data()));
        sink(ofKeyEventArgs::Released, code);
    }
}

int KeyInput::releaseCode(const Held& h, int mods) const {
    if (h.special || !keymap) return h.code;
    const unsigned int codepoint = keymap->typed(h.scancode);
    return glfwWouldType(codepoint, mods) ? firstUtf16Unit(codepoint) : -1;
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
    if (focused) {
        if (keymap) keymap->resync();
        return;
    }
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
    if (!findHeld(p.glfwKey, p.scancode))
        held.push_back(Held{p.glfwKey, p.scancode, code, p.fixed, !p.fixed && p.typed >= 0});
    sink(ofKeyEventArgs::Pressed, code);
}

KeyInput::Held* KeyInput::findHeld(int glfwKey, int scancode) {
    for (Held& h : held) {
        if (h.glfwKey == glfwKey && h.scancode == scancode) return &h;
    }
    return nullptr;
}

}  // namespace of::kit
