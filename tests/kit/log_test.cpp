/*
 * Checks ofLog's line format, which stream each level writes to, and the level filter, capturing
 * stdout and stderr through googletest around each call.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ofLog.h"

namespace {

struct Captured {
    std::string out, err;
};

template <class F>
Captured capture(F&& f) {
    // Both captures start before f and are read after it, so each case sees only its own output.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    f();
    Captured c;
    c.out = testing::internal::GetCapturedStdout();
    c.err = testing::internal::GetCapturedStderr();
    return c;
}

TEST(Log, LineFormatAndStreams) {
    struct Case {
        std::function<void()> log;
        std::string out, err;
    };
    // Notice and warning go to stdout, error and fatal to stderr. The level name is padded inside
    // the brackets, and a module is followed by a colon. Verbose prints nothing at the default
    // level.
    const Case cases[] = {
        {[] { ofLogNotice("mod") << "hello " << 3; }, "[notice ] mod: hello 3\n", ""},
        {[] { ofLogWarning("mod") << "careful"; }, "[warning] mod: careful\n", ""},
        {[] { ofLogError("ofFmodSoundPlayer") << "loadSound(): could not load \"/x/y.wav\""; }, "",
         "[ error ] ofFmodSoundPlayer: loadSound(): could not load \"/x/y.wav\"\n"},
        {[] { ofLogFatalError("win") << "no display"; }, "", "[ fatal ] win: no display\n"},
        {[] { ofLogNotice() << "no module"; }, "[notice ] no module\n", ""},
        {[] { ofLog(OF_LOG_WARNING, "plain"); }, "[warning] plain\n", ""},
        {[] { ofLogVerbose("mod") << "hidden"; }, "", ""},
    };
    for (const auto& c : cases) {
        Captured got = capture(c.log);
        EXPECT_EQ(got.out, c.out);
        EXPECT_EQ(got.err, c.err);
    }
}

TEST(Log, LevelFiltersLowerMessages) {
    ofSetLogLevel(OF_LOG_ERROR);
    Captured got = capture([] {
        ofLogWarning("m") << "dropped";
        ofLogError("m") << "kept";
    });
    // The level is process-wide, so it is restored before the checks, and a failing check cannot
    // leave it at error.
    ofSetLogLevel(OF_LOG_NOTICE);
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(got.err, "[ error ] m: kept\n");
}

}  // namespace
