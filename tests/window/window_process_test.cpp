// The window and main loop seen from outside: window_test_app runs as a child
// process under the headless session, and these tests read what it prints
// and how it ends.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "ChildProcess.h"
// Last: Xlib's macros (None, Bool, ...) clash with names in the headers above.
#include <X11/Xlib.h>

#include "XSend.h"

namespace {

using testsupport::ChildProcess;
using namespace std::chrono_literals;

const char* const kApp = WINDOW_TEST_APP;

// Every line the test program may print; the kit itself prints nothing on a normal run.
void expectOnlyOwnLines(const ChildProcess& child) {
    EXPECT_EQ(child.err(), "");
    std::istringstream lines(child.out());
    std::string line;
    const char* known[] = {"visible-in-setup ", "visible-after-first-update ", "size ", "frames ",
                           "target ", "measured ", "ready ", "exit-calls ", "frames-after-exit ",
                           "deleted ", "status ", "mouse", "windowResized ", "key"};
    while (std::getline(lines, line)) {
        bool ok = false;
        for (const char* k : known) ok = ok || line.rfind(k, 0) == 0;
        EXPECT_TRUE(ok) << "unexpected output line: " << line;
    }
}

void expectCleanEnd(ChildProcess& child) {
    auto status = child.wait(10s);
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    ASSERT_EQ(child.termSignal, 0) << "ended by signal " << child.termSignal << "\nstdout:\n" << child.out()
                                   << "\nstderr:\n" << child.err();
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(child.value("exit-calls"), 1);
    EXPECT_EQ(child.value("frames-after-exit"), 0);
    EXPECT_EQ(child.value("deleted"), 1);
    EXPECT_EQ(child.value("status"), 0);
    expectOnlyOwnLines(child);
}

// Starts the program in wait mode and returns once it has drawn three frames.
unsigned long startAndWaitReady(ChildProcess& child) {
    EXPECT_TRUE(child.started());
    auto ready = child.waitForLine("ready ", 30s);
    EXPECT_TRUE(ready.has_value()) << "stdout:\n" << child.out() << "\nstderr:\n" << child.err();
    if (!ready) return 0;
    return std::stoul(ready->substr(6));
}

void closeOnSignals(std::initializer_list<int> signals) {
    ChildProcess child({kApp, "wait"});
    ASSERT_NE(startAndWaitReady(child), 0u);
    for (int s : signals) ASSERT_EQ(kill(child.pid, s), 0);
    expectCleanEnd(child);
}

// Frames drawn in `seconds` with no frame rate set: how fast this machine draws right now.
long long unlimitedFrames(double seconds) {
    ChildProcess child({kApp, "frames", "0", std::to_string(seconds)});
    EXPECT_TRUE(child.started());
    child.wait(30s);
    return child.value("frames");
}

// The fewest frames the limiter may give at fps over `seconds` on a machine
// that draws `unlimited` frames in that time without a limit. A frame waits
// for the next period to begin, so it lasts whole periods: at most enough of
// them for twice the unlimited frame's time, less three tenths, as the
// machine's pace varies between the two runs.
long long fewestFrames(int fps, double seconds, long long unlimited) {
    const double work = seconds / double(std::max(unlimited, 1LL));
    const double period = 1.0 / fps;
    return (long long)(0.7 * seconds / (period * std::ceil(2 * work / period)));
}

TEST(WindowProcess, OpensItsWindowHiddenUntilTheFirstUpdateAndRunsAtTheRequestedRate) {
    const long long unlimited = unlimitedFrames(0.5);
    ChildProcess child({kApp, "frames", "120", "0.5"});
    ASSERT_TRUE(child.started());
    expectCleanEnd(child);
    EXPECT_EQ(child.value("visible-in-setup"), 0);
    EXPECT_EQ(child.value("visible-after-first-update"), 1);
    EXPECT_NE(child.out().find("size 1280 720\n"), std::string::npos) << child.out();
    EXPECT_EQ(child.value("target"), 120);
    // 0.5 s at 120 fps is 60 frames: the count is the first frame at or past
    // 0.5 s, which may fall a moment before 60 whole periods of 8,333,333 ns
    // end. The limiter never goes faster; a slower machine misses periods.
    const long long floor = fewestFrames(120, 0.5, unlimited);
    long long frames = child.value("frames");
    EXPECT_GE(frames, floor) << "unlimited: " << unlimited << " frames";
    EXPECT_LE(frames, 61);
    long long measured = child.value("measured");
    EXPECT_GE(measured, 2 * floor) << "unlimited: " << unlimited << " frames";
    EXPECT_LE(measured, 130);
}

TEST(WindowProcess, ThirtyFramesPerSecondAreThirty) {
    const long long unlimited = unlimitedFrames(0.5);
    ChildProcess child({kApp, "frames", "30", "0.5"});
    ASSERT_TRUE(child.started());
    expectCleanEnd(child);
    long long frames = child.value("frames");
    EXPECT_GE(frames, fewestFrames(30, 0.5, unlimited)) << "unlimited: " << unlimited << " frames";
    EXPECT_LE(frames, 16);
}

TEST(WindowProcess, SigtermEndsCleanlyWithOneExit) { closeOnSignals({SIGTERM}); }
TEST(WindowProcess, SigintEndsCleanlyWithOneExit) { closeOnSignals({SIGINT}); }
TEST(WindowProcess, SigquitEndsCleanlyWithOneExit) { closeOnSignals({SIGQUIT}); }
TEST(WindowProcess, SighupEndsCleanlyWithOneExit) { closeOnSignals({SIGHUP}); }
TEST(WindowProcess, SigabrtFromOutsideEndsCleanlyWithOneExit) { closeOnSignals({SIGABRT}); }
TEST(WindowProcess, TwoSignalsInOneFrameRunExitOnce) { closeOnSignals({SIGINT, SIGTERM}); }
TEST(WindowProcess, ManySignalsRunExitOnce) { closeOnSignals({SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGTERM}); }

TEST(WindowProcess, TheCloseButtonEndsCleanlyWithOneExit) {
    ChildProcess child({kApp, "wait"});
    unsigned long window = startAndWaitReady(child);
    ASSERT_NE(window, 0u);

    // What a window manager sends when the close button is pressed.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    testsupport::sendCloseButton(display, window);
    XCloseDisplay(display);

    expectCleanEnd(child);
}

TEST(WindowProcess, EscapeEndsCleanlyWithOneExit) {
    ChildProcess child({kApp, "wait"});
    unsigned long window = startAndWaitReady(child);
    ASSERT_NE(window, 0u);

    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    testsupport::sendKey(display, window, "Escape");
    XCloseDisplay(display);

    expectCleanEnd(child);
}

TEST(WindowProcess, UnlimitedWithoutAFrameRate) {
    // No ofSetFrameRate: nothing waits (vertical sync does not throttle under Xvfb either).
    ChildProcess child({kApp, "blank"});
    ASSERT_NE(startAndWaitReady(child), 0u);
    ASSERT_EQ(kill(child.pid, SIGTERM), 0);
    expectCleanEnd(child);
}

TEST(WindowProcess, AnAbortInsideTheProgramStillKillsIt) {
    // The SIGABRT handler only records a close request; abort() then restores
    // the default action and raises again, so the process dies of SIGABRT.
    ChildProcess child({kApp, "abort"});
    ASSERT_NE(startAndWaitReady(child), 0u);
    auto status = child.wait(10s);
    ASSERT_TRUE(status.has_value());
    ASSERT_EQ(*status, -1) << "not ended by a signal";
    EXPECT_EQ(child.termSignal, SIGABRT);
    EXPECT_EQ(child.value("exit-calls"), -1);
}

// Sends synthetic X events to the window, as a window manager or the X server would.
class XEvents {
public:
    explicit XEvents(unsigned long window) : window(window), display(XOpenDisplay(nullptr)) {}
    ~XEvents() {
        if (display) XCloseDisplay(display);
    }
    bool ok() const { return display != nullptr; }

    void motion(int x, int y, unsigned state = 0) {
        XEvent e{};
        e.xmotion.type = MotionNotify;
        fill(e.xmotion, x, y);
        e.xmotion.state = state;
        send(e, PointerMotionMask);
    }
    void button(int type, int x, int y, unsigned xbutton) {
        XEvent e{};
        e.xbutton.type = type;
        fill(e.xbutton, x, y);
        e.xbutton.button = xbutton;
        send(e, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask);
    }
    void resize(int w, int h) {
        XResizeWindow(display, window, unsigned(w), unsigned(h));
        XFlush(display);
    }

private:
    template <class E>
    void fill(E& e, int x, int y) {
        e.display = display;
        e.window = window;
        e.root = DefaultRootWindow(display);
        e.time = CurrentTime;
        e.x = x;
        e.y = y;
        e.same_screen = True;
    }
    void send(XEvent& e, long mask) {
        XSendEvent(display, window, True, mask, &e);
        XFlush(display);
    }
    unsigned long window;
    Display* display;
};

TEST(WindowProcess, MouseAndResizeEventsReachTheApplication) {
    ChildProcess child({kApp, "input"});
    unsigned long window = startAndWaitReady(child);
    ASSERT_NE(window, 0u);
    XEvents x(window);
    ASSERT_TRUE(x.ok());

    x.motion(100, 200);
    EXPECT_TRUE(child.waitForLine("mouseMoved 100 200", 30s)) << child.out();
    x.button(ButtonPress, 100, 200, Button1);
    EXPECT_TRUE(child.waitForLine("mousePressed 100 200 0", 30s)) << child.out();
    x.motion(110, 205, Button1Mask);
    EXPECT_TRUE(child.waitForLine("mouseDragged 110 205 0", 30s)) << child.out();
    x.button(ButtonRelease, 110, 205, Button1);
    EXPECT_TRUE(child.waitForLine("mouseReleased 110 205 0", 30s)) << child.out();
    // A press is reported at the pointer's last position, as the pointer moves there first.
    x.motion(50, 60);
    EXPECT_TRUE(child.waitForLine("mouseMoved 50 60", 30s)) << child.out();
    x.button(ButtonPress, 50, 60, Button3);
    EXPECT_TRUE(child.waitForLine("mousePressed 50 60 1", 30s)) << child.out();
    x.button(ButtonRelease, 50, 60, Button3);
    EXPECT_TRUE(child.waitForLine("mouseReleased 50 60 1", 30s)) << child.out();
    x.motion(70, 80);
    EXPECT_TRUE(child.waitForLine("mouseMoved 70 80", 30s)) << child.out();
    x.resize(640, 480);
    EXPECT_TRUE(child.waitForLine("windowResized 640 480", 30s)) << child.out();

    ASSERT_EQ(kill(child.pid, SIGTERM), 0);
    expectCleanEnd(child);
}

void expectOneFatalLine(const std::vector<std::string>& env) {
    ChildProcess child({kApp, "wait"}, env);
    ASSERT_TRUE(child.started());
    auto status = child.wait(10s);
    ASSERT_TRUE(status.has_value());
    ASSERT_EQ(child.termSignal, 0) << "ended by a signal";
    EXPECT_EQ(*status, 1);
    EXPECT_EQ(child.out(), "");
    const std::string& err = child.err();
    EXPECT_EQ(err.rfind("[ fatal ] ofAppGLFWWindow: could not create the window: ", 0), 0u) << err;
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "more than one line:\n" << err;
}

TEST(WindowProcess, NoDisplayIsOneFatalLineAndStatusOne) { expectOneFatalLine({"DISPLAY=", "WAYLAND_DISPLAY="}); }
TEST(WindowProcess, AnUnreachableDisplayIsOneFatalLineAndStatusOne) {
    expectOneFatalLine({"DISPLAY=:4093", "WAYLAND_DISPLAY="});
}

}  // namespace
