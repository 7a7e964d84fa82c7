// The kit's main loop. The window, its input, the close requests, the frame
// pacing and the listeners of the application object each live in a unit of
// their own; the kit's modules close their libraries through ShutdownSteps.h.
//
// The signal handlers are installed at the end of ofSetupOpenGL and the
// previous dispositions restored when ofRunApp returns.

#include "ofAppRunner.h"

#include "AppListeners.h"
#include "CloseRequest.h"
#include "FramePacing.h"
#include "GlfwInput.h"
#include "GlfwWindow.h"
#include "ShutdownSteps.h"
#include "ofBaseApp.h"
#include "ofEvents.h"
#include "ofLog.h"
#include "ofTime.h"

namespace {

const char* const kModule = "ofAppGLFWWindow";

of::kit::FrameLimiter limiter;
of::kit::FrameRateMeter meter;
uint64_t frameNum = 0;

void closeWindow() {
    if (!of::kit::window::isOpen()) return;
    of::kit::window::close();
    of::kit::restoreSignalHandlers();
}

}  // namespace

void ofSetupOpenGL(int width, int height, ofWindowMode mode) {
    ofResetElapsedTimeCounter();
    if (of::kit::window::isOpen()) closeWindow();
    of::kit::clearCloseRequest();
    frameNum = 0;
    meter.reset();

    of::kit::window::open(width, height, mode);
    of::kit::installSignalHandlers();
}

int ofRunApp(ofBaseApp* app) {
    namespace window = of::kit::window;
    if (!window::isOpen()) {
        ofLogFatalError(kModule) << "ofRunApp: no window; call ofSetupOpenGL first";
        delete app;
        return 1;
    }
    of::kit::addAppListeners(app);
    window::makeCurrent();

    // Setup sees the window hidden, the frame bound and the screen projection.
    window::beginFrame();
    ofEventArgs args;
    ofNotifyEvent(ofEvents().setup, args);

    bool shown = false;
    while (!of::kit::closeRequested()) {
        ofNotifyEvent(ofEvents().update, args);
        if (!shown) {
            window::show();
            shown = true;
        }
        window::beginFrame();
        ofNotifyEvent(ofEvents().draw, args);
        limiter.wait(of::kit::closeRequested);
        window::endFrame();
        ++frameNum;
        meter.frameEnded(of::kit::monotonicNanos());

        of::kit::input::handlePending();
        if (window::closeAsked()) of::kit::requestClose();
    }

    ofNotifyEvent(ofEvents().exit, args);
    of::kit::removeAppListeners(app);
    delete app;

    of::kit::runShutdownSteps();
    closeWindow();
    return 0;
}

void ofSetFrameRate(int fps) { limiter.setRate(fps); }
int ofGetTargetFrameRate() { return limiter.rate(); }
float ofGetFrameRate() { return meter.rate(); }
uint64_t ofGetFrameNum() { return frameNum; }
