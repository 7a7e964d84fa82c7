#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "FaultSupport.h"

// PipeWire and WirePlumber killed under the running program, then started
// again. These are the test's own daemons in a runtime folder of its own, so
// that the session's daemons (and other tests) are never touched. The sound
// and the frame publisher are both PipeWire clients of the same daemon, so
// both lose it.

namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;
using testsupport::ChildProcess;

const std::string kLostLine =
    "[warning] ofxSyphonServer: PipeWire connection lost (the PipeWire daemon went away): "
    "frames are no longer shared";
const std::string kSoundLostLine = "[warning] ofSoundStream: lost the sound output device; playing silently";

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// How many pixels of the spectrum styles change, the most of two intervals:
// the loop's pattern repeats every second, and with the silent sink's exact
// pace two pictures a whole number of beats apart can be alike.
int spectrumChange(faults::Screen& screen, unsigned long window) {
    return std::max(faults::stylesChange(screen, window, 700ms), faults::stylesChange(screen, window, 1100ms));
}

// The program still running, then ended by SIGTERM: status 0 within 2 s and
// exactly the two lost lines, in either order (each part reports on its own
// frame), and nothing on stderr.
void expectRunningThenPromptCleanEnd(ChildProcess& app) {
    EXPECT_TRUE(app.running());
    app.signal(SIGTERM);
    const auto status = app.wait(2s);
    if (!status) {
        app.signal(SIGKILL);
        app.wait(5s);
    }
    EXPECT_EQ(status, 0) << (status ? "ended by signal " + std::to_string(app.termSignal) : "no end on SIGTERM");
    EXPECT_THAT(linesOf(app.out()), UnorderedElementsAre(kLostLine, kSoundLostLine)) << app.out();
    EXPECT_EQ(app.err(), "");
}

// Sharing ends with one line and is not taken up again when a daemon is
// back: frames are shared again only after a restart of the program. The
// sound goes on silently and stays there too.
TEST(DaemonRestart, SharingEndsWithOneLineAndDoesNotComeBack) {
    faults::PrivatePipeWire daemons;
    ASSERT_TRUE(daemons.start());
    const std::string& runtime = daemons.runtimeDir();
    ChildProcess app({faults::kBinary}, daemons.environment());
    ASSERT_TRUE(faults::waitUntil([&] { return faults::nodeListed("ScreenOutput", runtime); }, 10s));
    ASSERT_TRUE(faults::waitUntil([&] { return faults::clientsOf(app.pid, runtime).size() == 2; }, 3s));
    EXPECT_THAT(faults::clientsOf(app.pid, runtime), ElementsAre("visualizer", "visualizer"));
    EXPECT_THAT(faults::clientsOf(app.pid), IsEmpty()) << "a client on the session's daemon";
    const unsigned long window = faults::windowOf(app.pid);
    ASSERT_NE(window, 0u);
    faults::Screen screen;

    daemons.kill();
    EXPECT_TRUE(app.waitForOutput(kLostLine, 3s));
    std::this_thread::sleep_for(2s);
    ASSERT_TRUE(app.running());
    EXPECT_GT(spectrumChange(screen, window), 500) << "the picture stopped with the daemon";

    ASSERT_TRUE(daemons.start());
    std::this_thread::sleep_for(2s);
    EXPECT_FALSE(faults::nodeListed("ScreenOutput", runtime)) << "the publisher reconnected";
    EXPECT_FALSE(faults::nodeListed("visualizer", runtime)) << "the sound reconnected";
    EXPECT_THAT(faults::clientsOf(app.pid, runtime), IsEmpty());
    EXPECT_GT(spectrumChange(screen, window), 500);

    expectRunningThenPromptCleanEnd(app);
}

// The sound's daemon goes (the native PipeWire output; under PortAudio on
// ALSA's PipeWire device this used to flood stderr with "Expression ...
// failed" lines, stop the spectrum and hang at exit). Now: one line, the
// silent sink takes over so the spectrum keeps moving, and the program ends
// promptly. The test ends the program as soon as it floods, so that it never
// fills the disk.
TEST(DaemonRestart, LosingTheSoundDaemonIsQuietAndTheProgramStillEnds) {
    faults::PrivatePipeWire daemons;
    ASSERT_TRUE(daemons.start());
    const std::string& runtime = daemons.runtimeDir();
    ChildProcess app({faults::kBinary}, daemons.environment());
    ASSERT_TRUE(faults::waitUntil([&] { return faults::nodeListed("ScreenOutput", runtime); }, 10s));
    ASSERT_TRUE(faults::waitUntil([&] { return faults::nodeListed("visualizer", runtime); }, 3s));
    EXPECT_THAT(faults::clientsOf(app.pid, runtime), ElementsAre("visualizer", "visualizer"));
    const unsigned long window = faults::windowOf(app.pid);
    ASSERT_NE(window, 0u);
    faults::Screen screen;

    daemons.kill();
    EXPECT_TRUE(app.waitForOutput(kSoundLostLine, 3s));
    std::this_thread::sleep_for(200ms);
    const long flood = app.errBytes();
    if (flood > 4096) {
        app.signal(SIGKILL);
        app.wait(5s);
        FAIL() << "stderr flooded: " << flood << " bytes within 0.2 s, beginning:\n" << app.err().substr(0, 600);
    }
    ASSERT_TRUE(app.running());
    EXPECT_GT(spectrumChange(screen, window), 500) << "the spectrum stands still";

    ASSERT_TRUE(daemons.start());
    std::this_thread::sleep_for(1s);
    EXPECT_GT(spectrumChange(screen, window), 500) << "the spectrum stands still";
    expectRunningThenPromptCleanEnd(app);
}

}  // namespace
