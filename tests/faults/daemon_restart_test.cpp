#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "FaultSupport.h"

// PipeWire and WirePlumber killed under the running program, then started
// again. These are the test's own daemons in a runtime folder of its own, so
// that the session's daemons (and other tests) are never touched.

namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;
using testsupport::ChildProcess;

const std::string kLostLine =
    "[warning] ofxSyphonServer: PipeWire connection lost (the PipeWire daemon went away): "
    "frames are no longer shared\n";

// The publisher alone loses its daemon; the sound plays on the session's.
// Sharing ends with one line and is not taken up again when a daemon is
// back: frames are shared again only after a restart of the program.
TEST(DaemonRestart, SharingEndsWithOneLineAndDoesNotComeBack) {
    faults::PrivatePipeWire daemons;
    ASSERT_TRUE(daemons.start());
    const std::string& runtime = daemons.runtimeDir();
    ChildProcess app({faults::kBinary}, daemons.environmentWithSessionSound());
    ASSERT_TRUE(faults::waitUntil([&] { return faults::nodeListed("ScreenOutput", runtime); }, 10s));
    EXPECT_THAT(faults::clientsOf(app.pid, runtime), ElementsAre("visualizer"));
    EXPECT_THAT(faults::clientsOf(app.pid), ElementsAre("PipeWire ALSA [visualizer]"));
    const unsigned long window = faults::windowOf(app.pid);
    ASSERT_NE(window, 0u);
    faults::Screen screen;

    daemons.kill();
    EXPECT_TRUE(app.waitForOutput(kLostLine, 3s));
    std::this_thread::sleep_for(2s);
    ASSERT_TRUE(app.running());
    EXPECT_GT(faults::stylesChange(screen, window, 1s), 500) << "the picture stopped with the daemon";

    ASSERT_TRUE(daemons.start());
    std::this_thread::sleep_for(2s);
    EXPECT_FALSE(faults::nodeListed("ScreenOutput", runtime)) << "the publisher reconnected";
    EXPECT_THAT(faults::clientsOf(app.pid, runtime), IsEmpty());
    EXPECT_GT(faults::stylesChange(screen, window, 1s), 500);

    faults::expectRunningThenCleanEnd(app, kLostLine, "");
}

// The sound's daemon goes too (PortAudio on ALSA's PipeWire device). Seen
// so far: the sound stops for good, nothing falls back to the silent sink
// and the spectrum stands still. PortAudio's output thread writes its own
// "Expression ... failed" lines to stderr: in most runs one after another
// without end, about 150 MB/s, and then the program hangs at exit joining
// that thread; otherwise three lines. The test ends the program as soon as it
// floods, so that it never fills the disk.
TEST(DaemonRestart, LosingTheSoundDaemonIsQuietAndTheProgramStillEnds) {
    faults::PrivatePipeWire daemons;
    ASSERT_TRUE(daemons.start());
    const std::string& runtime = daemons.runtimeDir();
    ChildProcess app({faults::kBinary}, daemons.environment());
    ASSERT_TRUE(faults::waitUntil([&] { return faults::nodeListed("ScreenOutput", runtime); }, 10s));
    ASSERT_TRUE(faults::waitUntil([&] { return faults::clientsOf(app.pid, runtime).size() == 2; }, 3s));
    EXPECT_THAT(faults::clientsOf(app.pid, runtime), UnorderedElementsAre("visualizer", "PipeWire ALSA [visualizer]"));

    daemons.kill();
    EXPECT_TRUE(app.waitForOutput(kLostLine, 3s));
    std::this_thread::sleep_for(200ms);
    const long flood = app.errBytes();
    if (flood > 4096) {
        app.signal(SIGKILL);
        app.wait(5s);
        FAIL() << "stderr flooded: " << flood << " bytes within 0.2 s, beginning:\n" << app.err().substr(0, 600);
    }
    ASSERT_TRUE(app.running());

    ASSERT_TRUE(daemons.start());
    std::this_thread::sleep_for(1s);
    faults::expectRunningThenCleanEnd(app, kLostLine, "");
}

}  // namespace
