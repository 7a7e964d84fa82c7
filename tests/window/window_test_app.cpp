// A tiny application of the kit for the window tests, run as a child process
// by window_process_test. It prints one line per fact on stdout:
//
//   window_test_app frames FPS SECONDS     (FPS 0: no frame rate set)
//       sets the frame rate to FPS in setup, counts the frames drawn over
//       SECONDS after a short settling time, then asks to close:
//       "visible-in-setup 0", "visible-after-first-update 1", "size 1280 720",
//       "frames N nanos T", "target FPS", "measured F"
//   window_test_app wait
//       runs at 60 fps until a close request from outside; after its third
//       frame prints "ready WINDOW" (the X11 window id) and flushes.
//   window_test_app blank
//       as wait, with no frame rate set (drawing as fast as it goes).
//   window_test_app input
//       as wait, and prints every mouse, resize and key event it receives:
//       "mousePressed X Y BUTTON", "windowResized W H", "keyPressed KEY", ...
//   window_test_app abort
//       as wait, and calls abort() in the draw after "ready".
//
// Every mode ends with "exit-calls N", "frames-after-exit N", "deleted N" and
// "status S" (ofRunApp's result), and main returns that status.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <GLFW/glfw3.h>

// From glfw3native.h, whose X11 part needs the Xrandr headers: an X11 Window is an XID.
extern "C" unsigned long glfwGetX11Window(GLFWwindow* window);

#include "ofMain.h"

namespace {

int exitCalls = 0;
int framesAfterExit = 0;
int deleted = 0;

bool windowVisible() {
    GLFWwindow* window = glfwGetCurrentContext();
    return window && glfwGetWindowAttrib(window, GLFW_VISIBLE);
}

class TestApp : public ofBaseApp {
public:
    TestApp(std::string mode, int fps, double seconds) : mode(std::move(mode)), fps(fps), seconds(seconds) {}
    ~TestApp() override { ++deleted; }

    void setup() override {
        if (mode == "frames") {
            std::printf("visible-in-setup %d\n", windowVisible() ? 1 : 0);
            ofSetFrameRate(fps);
        } else if (mode == "wait" || mode == "input" || mode == "abort") {
            ofSetFrameRate(60);
        }
        ofBackground(0);
    }

    void update() override {
        if (exited) ++framesAfterExit;
        ++updates;
        if (mode == "frames" && updates == 1) firstUpdate = true;
    }

    void draw() override {
        if (exited) ++framesAfterExit;
        if (firstUpdate) {
            std::printf("visible-after-first-update %d\n", windowVisible() ? 1 : 0);
            std::printf("size %d %d\n", ofGetWidth(), ofGetHeight());
            firstUpdate = false;
        }
        ofSetColor(255, 0, 0);
        ofDrawRectangle(float(ofGetFrameNum() % 1000), 10, 50, 50);
        ++draws;
        if (mode == "frames") countFrames();
        if (mode == "abort" && draws == 4) std::abort();
        if (mode != "frames" && draws == 3) {
            GLFWwindow* window = glfwGetCurrentContext();
            std::printf("ready %lu\n", static_cast<unsigned long>(glfwGetX11Window(window)));
            std::fflush(stdout);
        }
    }

    void mouseMoved(int x, int y) override { print("mouseMoved", x, y); }
    void mouseDragged(int x, int y, int b) override { print("mouseDragged", x, y, b); }
    void mousePressed(int x, int y, int b) override { print("mousePressed", x, y, b); }
    void mouseReleased(int x, int y, int b) override { print("mouseReleased", x, y, b); }
    void mouseEntered(int x, int y) override { print("mouseEntered", x, y); }
    void mouseExited(int x, int y) override { print("mouseExited", x, y); }
    void windowResized(int w, int h) override { print("windowResized", w, h); }
    void keyPressed(int key) override { print("keyPressed", key); }
    void keyReleased(int key) override { print("keyReleased", key); }

    void exit() override {
        ++exitCalls;
        exited = true;
    }

private:
    void print(const char* what, int a, int b = -1000, int c = -1000) {
        if (mode != "input") return;
        std::printf("%s %d", what, a);
        if (b != -1000) std::printf(" %d", b);
        if (c != -1000) std::printf(" %d", c);
        std::printf("\n");
        std::fflush(stdout);
    }

    void countFrames() {
        // Settle for 0.2 s, then count draw events over the given time.
        int64_t now = of::kit::monotonicNanos();
        if (startNanos == 0) startNanos = now;
        if (countFrom == 0 && now - startNanos >= 200000000) {
            countFrom = now;
            counted = 0;
            return;
        }
        if (countFrom == 0) return;
        ++counted;
        if (now - countFrom >= int64_t(seconds * 1e9) && !reported) {
            std::printf("frames %d nanos %lld\n", counted, static_cast<long long>(now - countFrom));
            std::printf("target %d\n", ofGetTargetFrameRate());
            std::printf("measured %.2f\n", ofGetFrameRate());
            reported = true;
            ofRequestClose();
        }
    }

    std::string mode;
    int fps;
    double seconds;
    int updates = 0;
    int draws = 0;
    bool firstUpdate = false;
    bool exited = false;
    bool reported = false;
    int64_t startNanos = 0;
    int64_t countFrom = 0;
    int counted = 0;
};

}  // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "wait";
    int fps = argc > 2 ? std::atoi(argv[2]) : 120;
    double seconds = argc > 3 ? std::atof(argv[3]) : 0.5;
    ofSetupOpenGL(1280, 720, OF_WINDOW);
    int status = ofRunApp(new TestApp(mode, fps, seconds));
    std::printf("exit-calls %d\n", exitCalls);
    std::printf("frames-after-exit %d\n", framesAfterExit);
    std::printf("deleted %d\n", deleted);
    std::printf("status %d\n", status);
    return status;
}
