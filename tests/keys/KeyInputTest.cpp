// The join of GLFW's key and character callbacks into the kit's key events,
// fed with the callback sequences GLFW produces on X11. Releases are coded
// through a keymap compiled from layout names, as the X server would give it.

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "KeyInput.h"

namespace {

using of::kit::KeyInput;
using of::kit::XkbKeymap;

struct Event {
    ofKeyEventArgs::Type type;
    int key;
    bool operator==(const Event&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Event& e) {
    return os << (e.type == ofKeyEventArgs::Pressed ? "P" : "R") << "," << e.key;
}

Event P(int key) { return {ofKeyEventArgs::Pressed, key}; }
Event R(int key) { return {ofKeyEventArgs::Released, key}; }

// One callback from GLFW, or the flush after glfwPollEvents.
struct Step {
    enum Kind { Key, Char, Focus, Flush } kind;
    int key = 0;
    int scancode = 0;
    int action = 0;
    int mods = 0;
    unsigned int codepoint = 0;
    bool focused = true;
};

// X11 keycodes of a US keyboard, as GLFW reports them as scancodes.
struct PhysicalKey {
    int key;
    int scancode;
};
constexpr PhysicalKey kA{GLFW_KEY_A, 38}, kB{GLFW_KEY_B, 56}, kT{GLFW_KEY_T, 28}, kE{GLFW_KEY_E, 26},
    kU{GLFW_KEY_U, 30}, kEscape{GLFW_KEY_ESCAPE, 9},
    kEnter{GLFW_KEY_ENTER, 36}, kKpEnter{GLFW_KEY_KP_ENTER, 104}, kTab{GLFW_KEY_TAB, 23},
    kBackspace{GLFW_KEY_BACKSPACE, 22}, kDelete{GLFW_KEY_DELETE, 119}, kLeft{GLFW_KEY_LEFT, 113},
    kRight{GLFW_KEY_RIGHT, 114}, kUp{GLFW_KEY_UP, 111}, kDown{GLFW_KEY_DOWN, 116}, kF1{GLFW_KEY_F1, 67},
    kF12{GLFW_KEY_F12, 96}, kPageUp{GLFW_KEY_PAGE_UP, 112}, kPageDown{GLFW_KEY_PAGE_DOWN, 117},
    kHome{GLFW_KEY_HOME, 110}, kEnd{GLFW_KEY_END, 115}, kInsert{GLFW_KEY_INSERT, 118},
    kLeftShift{GLFW_KEY_LEFT_SHIFT, 50}, kRightShift{GLFW_KEY_RIGHT_SHIFT, 62},
    kLeftCtrl{GLFW_KEY_LEFT_CONTROL, 37}, kRightCtrl{GLFW_KEY_RIGHT_CONTROL, 105},
    kLeftAlt{GLFW_KEY_LEFT_ALT, 64}, kRightAlt{GLFW_KEY_RIGHT_ALT, 108}, kLeftSuper{GLFW_KEY_LEFT_SUPER, 133},
    kRightSuper{GLFW_KEY_RIGHT_SUPER, 134}, kCapsLock{GLFW_KEY_CAPS_LOCK, 66}, kMenu{GLFW_KEY_MENU, 135},
    kUnknown1{GLFW_KEY_UNKNOWN, 200}, kUnknown2{GLFW_KEY_UNKNOWN, 201},
    // é on a French keyboard; the dead circumflex on a German one.
    kFrenchEAcute{GLFW_KEY_2, 11}, kGermanCircumflex{GLFW_KEY_GRAVE_ACCENT, 49};

Step press(PhysicalKey k, int mods = 0) { return {Step::Key, k.key, k.scancode, GLFW_PRESS, mods}; }
Step repeat(PhysicalKey k, int mods = 0) { return {Step::Key, k.key, k.scancode, GLFW_REPEAT, mods}; }
Step release(PhysicalKey k, int mods = 0) { return {Step::Key, k.key, k.scancode, GLFW_RELEASE, mods}; }
Step chr(unsigned int codepoint) { return {.kind = Step::Char, .codepoint = codepoint}; }
Step focus(bool focused) { return {.kind = Step::Focus, .focused = focused}; }
Step flush() { return {.kind = Step::Flush}; }

// layout: the keyboard map releases are coded with; none: releases keep their press's code.
std::vector<Event> run(const std::vector<Step>& steps, const char* layout = "us", const char* variant = "") {
    std::vector<Event> out;
    std::unique_ptr<XkbKeymap> keymap;
    if (layout) {
        keymap = XkbKeymap::fromNames(layout, variant);
        EXPECT_NE(keymap, nullptr) << "layout " << layout << " does not compile";
    }
    KeyInput input([&](ofKeyEventArgs::Type type, int key) { out.push_back({type, key}); }, std::move(keymap));
    for (const Step& s : steps) {
        switch (s.kind) {
            case Step::Key: input.onKey(s.key, s.scancode, s.action, s.mods); break;
            case Step::Char: input.onChar(s.codepoint); break;
            case Step::Focus: input.onFocus(s.focused); break;
            case Step::Flush: input.flush(); break;
        }
    }
    input.flush();
    return out;
}

struct Case {
    std::string name;
    std::vector<Step> steps;
    std::vector<Event> expected;
    const char* layout = "us";
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class KeyInputSequence : public ::testing::TestWithParam<Case> {};

TEST_P(KeyInputSequence, DeliversTheKitsEvents) {
    EXPECT_EQ(run(GetParam().steps, GetParam().layout), GetParam().expected);
}

constexpr int kShift = GLFW_MOD_SHIFT, kCtrl = GLFW_MOD_CONTROL, kAlt = GLFW_MOD_ALT, kCaps = GLFW_MOD_CAPS_LOCK;

const Case kCases[] = {
    {"PlainLetter", {press(kA), chr('a'), flush(), release(kA), flush()}, {P('a'), R('a')}},
    {"AutoRepeat",
     {press(kA), chr('a'), flush(), repeat(kA), chr('a'), flush(), repeat(kA), chr('a'), flush(), release(kA)},
     {P(97), P(97), P(97), R(97)}},
    {"RepeatWithoutItsCharacterKeepsTheCode",
     {press(kT), chr('t'), flush(), repeat(kT), flush(), release(kT)},
     {P('t'), P('t'), R('t')}},
    {"ShiftedLetter",
     {press(kLeftShift), flush(), press(kA, kShift), chr('A'), flush(), release(kA, kShift), release(kLeftShift, kShift)},
     {P(OF_KEY_LEFT_SHIFT), P(65), R(65), R(OF_KEY_LEFT_SHIFT)}},
    // A release types what a press would with the modifiers of that moment.
    {"ShiftReleasedFirst",
     {press(kRightShift), press(kB, kShift), chr('B'), release(kRightShift, kShift), release(kB)},
     {P(OF_KEY_RIGHT_SHIFT), P('B'), R(OF_KEY_RIGHT_SHIFT), R('b')}},
    {"ShiftPressedWhileTheLetterIsHeld",
     {press(kB), chr('b'), flush(), press(kLeftShift), flush(), release(kB, kShift), release(kLeftShift, kShift)},
     {P('b'), P(OF_KEY_LEFT_SHIFT), R('B'), R(OF_KEY_LEFT_SHIFT)}},
    {"CapsLockSwitchedWhileTheLetterIsHeld",
     {press(kT), chr('t'), flush(), press(kCapsLock), release(kCapsLock, kCaps), release(kT, kCaps)},
     {P('t'), P(-1), R(-1), R('T')}},
    {"ShiftAndCapsLockTogetherTypeLowerCase",
     {press(kCapsLock), release(kCapsLock, kCaps), press(kLeftShift), press(kB, kShift | kCaps), chr('b'),
      release(kB, kShift | kCaps)},
     {P(-1), R(-1), P(OF_KEY_LEFT_SHIFT), P('b'), R('b')}},
    // A repeat keeps its press's code; the release follows the modifiers.
    {"RepeatUnderShiftKeepsThePressCode",
     {press(kB), chr('b'), flush(), press(kLeftShift), repeat(kB, kShift), chr('B'), flush(), release(kB, kShift)},
     {P('b'), P(OF_KEY_LEFT_SHIFT), P('b'), R('B')}},
    {"CtrlReleasedFirst",
     {press(kLeftCtrl), press(kA, kCtrl), flush(), release(kLeftCtrl, kCtrl), release(kA)},
     {P(OF_KEY_LEFT_CONTROL), P(-1), R(OF_KEY_LEFT_CONTROL), R('a')}},
    {"AltGrReleasedFirst",
     {press(kRightAlt), press(kE), chr(0x20AC), release(kRightAlt), release(kE)},
     {P(OF_KEY_RIGHT_ALT), P(0x20AC), R(OF_KEY_RIGHT_ALT), R('e')},
     "de"},
    // Where no keymap can be read, a release carries its press's code.
    {"WithoutAKeymapTheReleaseKeepsThePressCode",
     {press(kRightShift), press(kB, kShift), chr('B'), release(kRightShift, kShift), release(kB)},
     {P(OF_KEY_RIGHT_SHIFT), P('B'), R(OF_KEY_RIGHT_SHIFT), R('B')},
     nullptr},
    {"CapsLock",
     {press(kCapsLock), flush(), release(kCapsLock, kCaps), flush(), press(kB, kCaps), chr('B'), flush(),
      release(kB, kCaps)},
     {P(-1), R(-1), P(66), R(66)}},
    // GLFW sends no character while Ctrl or Alt is held.
    {"CtrlLetter",
     {press(kLeftCtrl), flush(), press(kA, kCtrl), flush(), release(kA, kCtrl), release(kLeftCtrl, kCtrl)},
     {P(OF_KEY_LEFT_CONTROL), P(-1), R(-1), R(OF_KEY_LEFT_CONTROL)}},
    {"AltLetter",
     {press(kLeftAlt), press(kT, kAlt), release(kT, kAlt), release(kLeftAlt, kAlt)},
     {P(OF_KEY_LEFT_ALT), P(-1), R(-1), R(OF_KEY_LEFT_ALT)}},
    // AltGr types another character: it arrives as that character.
    {"AltGrCharacter",
     {press(kRightAlt), press(kE), chr(0x20AC), release(kE), release(kRightAlt)},
     {P(OF_KEY_RIGHT_ALT), P(0x20AC), R(0x20AC), R(OF_KEY_RIGHT_ALT)},
     "de"},
    {"Escape", {press(kEscape), flush(), release(kEscape)}, {P(27), R(27)}},
    {"EditingKeys",
     {press(kEnter), release(kEnter), press(kKpEnter), release(kKpEnter), press(kTab), release(kTab),
      press(kBackspace), release(kBackspace), press(kDelete), release(kDelete)},
     {P(OF_KEY_RETURN), R(OF_KEY_RETURN), P(OF_KEY_RETURN), R(OF_KEY_RETURN), P(OF_KEY_TAB), R(OF_KEY_TAB),
      P(OF_KEY_BACKSPACE), R(OF_KEY_BACKSPACE), P(OF_KEY_DEL), R(OF_KEY_DEL)}},
    {"NavigationKeys",
     {press(kLeft), press(kRight), press(kUp), press(kDown), press(kPageUp), press(kPageDown), press(kHome),
      press(kEnd), press(kInsert), flush()},
     {P(OF_KEY_LEFT), P(OF_KEY_RIGHT), P(OF_KEY_UP), P(OF_KEY_DOWN), P(OF_KEY_PAGE_UP), P(OF_KEY_PAGE_DOWN),
      P(OF_KEY_HOME), P(OF_KEY_END), P(OF_KEY_INSERT)}},
    {"FunctionKeys", {press(kF1), release(kF1), press(kF12), release(kF12)},
     {P(OF_KEY_F1), R(OF_KEY_F1), P(OF_KEY_F12), R(OF_KEY_F12)}},
    {"ModifierKeys",
     {press(kLeftCtrl), press(kRightCtrl), press(kLeftSuper), press(kRightSuper), release(kRightSuper),
      release(kLeftSuper), release(kRightCtrl), release(kLeftCtrl)},
     {P(OF_KEY_LEFT_CONTROL), P(OF_KEY_RIGHT_CONTROL), P(OF_KEY_LEFT_SUPER), P(OF_KEY_RIGHT_SUPER),
      R(OF_KEY_RIGHT_SUPER), R(OF_KEY_LEFT_SUPER), R(OF_KEY_RIGHT_CONTROL), R(OF_KEY_LEFT_CONTROL)}},
    // A special key keeps its code even when a character follows it.
    {"SpecialKeyIgnoresItsCharacter", {press(kKpEnter), chr('a'), release(kKpEnter)},
     {P(OF_KEY_RETURN), R(OF_KEY_RETURN)}},
    {"KeyWithoutCharacter", {press(kMenu), flush(), release(kMenu)}, {P(-1), R(-1)}},
    {"ReleaseWithoutPress", {release(kA), release(kEscape), flush()}, {}},
    {"ReleasedOnce", {press(kA), chr('a'), release(kA), release(kA)}, {P('a'), R('a')}},
    {"UnknownKeysByScancode",
     {press(kUnknown1), release(kUnknown2), release(kUnknown1), release(kUnknown1)},
     {P(-1), R(-1)}},
    {"FocusLossReleasesHeldKeys",
     {press(kT), chr('t'), flush(), press(kLeft), flush(), focus(false), release(kT), release(kLeft)},
     {P('t'), P(OF_KEY_LEFT), R(-1), R(OF_KEY_LEFT)}},
    // GLFW's own releases on focus loss come after the focus callback.
    {"FocusLossThenGlfwReleases",
     {press(kA), chr('a'), press(kLeftShift), focus(false), release(kA), release(kLeftShift), focus(true),
      press(kA), chr('a'), release(kA)},
     {P('a'), P(OF_KEY_LEFT_SHIFT), R(-1), R(OF_KEY_LEFT_SHIFT), P('a'), R('a')}},
    {"FocusLossDeliversPendingPressFirst", {press(kB), chr('b'), focus(false)}, {P('b'), R(-1)}},
    // Characters no layout here types on a key: an input method's, without a keymap.
    {"AboveBmpGivesHighSurrogate", {press(kE), chr(0x1F600), release(kE)}, {P(0xD83D), R(0xD83D)}, nullptr},
    {"OnlyFirstCharacterCounts", {press(kE), chr(0x1F600), chr('x'), release(kE)}, {P(0xD83D), R(0xD83D)},
     nullptr},
    {"NonUsLayout", {press(kFrenchEAcute), chr(233), release(kFrenchEAcute)}, {P(233), R(233)}, "fr"},
    // A dead key types nothing; the next key brings the composed character,
    // and its release what that key types alone.
    {"DeadKeyComposition",
     {press(kGermanCircumflex), flush(), release(kGermanCircumflex), press(kU), chr(0xFB), flush(), release(kU)},
     {P(-1), R(-1), P(0xFB), R('u')},
     "de"},
    // Text an input method commits without a key press of its own.
    {"CharacterWithoutKey", {chr(252), flush()}, {P(252)}},
    {"TwoPressesInOnePoll",
     {press(kA), chr('a'), press(kB), chr('b'), release(kA), release(kB), flush()},
     {P('a'), P('b'), R('a'), R('b')}},
    // A character that comes only after another key event belongs to that one.
    {"CharacterLateForItsPress", {press(kA), press(kB), chr('b'), flush()}, {P(-1), P('b')}},
    {"FlushWithNothingPending", {flush(), flush()}, {}},
};

INSTANTIATE_TEST_SUITE_P(KeyInput, KeyInputSequence, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// The press waits for its character and goes out at the flush after the poll.
TEST(KeyInput, PressWaitsForFlush) {
    std::vector<Event> out;
    KeyInput input([&](ofKeyEventArgs::Type type, int key) { out.push_back({type, key}); });
    input.onKey(GLFW_KEY_A, 38, GLFW_PRESS, 0);
    input.onChar('a');
    EXPECT_TRUE(out.empty());
    input.flush();
    EXPECT_EQ(out, std::vector<Event>{P('a')});
}

}  // namespace
