#include <gtest/gtest.h>

#include "FaultSupport.h"

// PipeWire and WirePlumber hang (SIGSTOP: there, but they never answer) under the
// running program while the key t is pressed a few hundred times: each press
// plays a sample and stops another, and nothing of that may wait on the
// daemon. The window keeps drawing, the spectrum keeps moving through the
// silent sink, and a close request still ends the program at once.

namespace {

using namespace std::chrono_literals;
using testsupport::ChildProcess;

const std::string kStallLine =
    "[warning] ofSoundStream: the sound output stalled; playing silently until it runs again\n";

TEST(HungDaemon, KeysDoNotFreezeTheWindowAndSigtermEndsItAtOnce) {
    testsupport::PrivatePipeWire daemons;
    ASSERT_TRUE(daemons.start());
    const std::string& runtime = daemons.runtimeDir();
    ChildProcess app({testsupport::kBinary}, daemons.environment());
    ASSERT_TRUE(testsupport::waitForNode("ScreenOutput", 10s, runtime));
    ASSERT_TRUE(testsupport::waitForNode("visualizer", 5s, runtime));
    const unsigned long window = testsupport::windowOf(app);
    ASSERT_NE(window, 0u);
    testsupport::Screen screen;

    daemons.signal(SIGSTOP);
    for (int press = 0; press < 300; ++press) screen.sendKey(window, "t");
    EXPECT_TRUE(app.waitForOutput(kStallLine, 5s)) << app.out();
    // Every key has reached the program: a frame that the enlarged layout drew
    // long after the last press is still followed by more.
    EXPECT_GT(testsupport::stylesChange(screen, window, 700ms), 500) << "the picture stopped";
    EXPECT_GT(testsupport::stylesChange(screen, window, 700ms), 500) << "the picture stopped";

    app.signal(SIGTERM);
    const auto status = app.wait(1s);
    daemons.signal(SIGCONT);
    if (!status) {
        app.signal(SIGKILL);
        app.wait(5s);
    }
    EXPECT_EQ(status, 0) << (status ? "ended by signal " + std::to_string(app.termSignal) : "no end within 1 s");
    EXPECT_EQ(app.out(), kStallLine);
    EXPECT_EQ(app.err(), "");
}

}  // namespace
