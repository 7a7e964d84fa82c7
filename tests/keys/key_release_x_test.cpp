// Key releases through the real X server: XTEST key events (xdotool) reach a
// kit window, whose releases are coded through the server's keymap.

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "ofMain.h"

// From glfw3native.h, whose X11 part needs the Xrandr headers: an X11 Window is an XID.
extern "C" unsigned long glfwGetX11Window(GLFWwindow* window);

namespace {

struct Event {
    bool pressed;
    int key;
    bool operator==(const Event&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Event& e) { return os << (e.pressed ? "P," : "R,") << e.key; }

// Types the keys once its window is shown, and closes after the events it
// waits for, or after a bound that only a broken run reaches.
class KeyLog : public ofBaseApp {
public:
    KeyLog(std::string keys, size_t expected, std::vector<Event>& log) : keys(std::move(keys)), expected(expected), log(log) {}
    ~KeyLog() override {
        if (typist.joinable()) typist.join();
    }

    void setup() override { ofSetFrameRate(60); }
    void update() override {
        if (++updates == 3) {
            const unsigned long window = glfwGetX11Window(glfwGetCurrentContext());
            typist = std::thread([this, window] {
                const std::string id = std::to_string(window);
                typed = std::system(("xdotool windowfocus --sync " + id + " " + keys).c_str()) == 0 ? 1 : -1;
            });
        }
        const bool timedOut = ofGetElapsedTimef() > 60;
        if (log.size() >= expected || typed < 0 || timedOut) ofRequestClose();
    }
    void keyPressed(int key) override { log.push_back({true, key}); }
    void keyReleased(int key) override { log.push_back({false, key}); }

    std::atomic<int> typed{0};

private:
    std::string keys;
    size_t expected;
    std::vector<Event>& log;
    int updates = 0;
    std::thread typist;
};

TEST(KeyReleaseX, ReleasesTypeWhatAPressWouldWithTheModifiersOfThatMoment) {
    // b down, Shift down, b up: a B release, no b release. Shift and t down,
    // Shift up, t up: a T press, then a t release.
    const std::string keys =
        "keydown b sleep 0.05 keydown shift sleep 0.05 keyup b sleep 0.05 keyup shift sleep 0.05 "
        "keydown shift sleep 0.05 keydown t sleep 0.05 keyup shift sleep 0.05 keyup t";
    const std::vector<Event> expected = {
        {true, 'b'},  {true, OF_KEY_LEFT_SHIFT},  {false, 'B'}, {false, OF_KEY_LEFT_SHIFT},
        {true, OF_KEY_LEFT_SHIFT}, {true, 'T'}, {false, OF_KEY_LEFT_SHIFT}, {false, 't'},
    };
    std::vector<Event> log;
    ofSetupOpenGL(320, 240, OF_WINDOW);
    ofRunApp(new KeyLog(keys, expected.size(), log));
    EXPECT_EQ(log, expected);
}

}  // namespace
