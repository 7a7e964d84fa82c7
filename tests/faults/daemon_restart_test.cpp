#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "FaultSupport.h"
#include "FrameReceiver.h"

// PipeWire and WirePlumber killed under the running program, then started
// again. These are the test's own daemons in a runtime folder of its own, so
// that the session's daemons (and other tests) are never touched. The sound
// and the frame publisher share the kit's one PipeWire client: both lose the
// daemon together and come back with the next one.

namespace {

using namespace std::chrono_literals;
using testing::Each;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAreArray;
using testsupport::ChildProcess;
using testsupport::PipeWireReceiver;

const std::string kLostLine =
    "[warning] ofxSyphonServer: PipeWire connection lost (the PipeWire daemon went away): "
    "frames are no longer shared";
const std::string kBackLine = "[notice ] ofxSyphonServer: PipeWire is back: frames are shared again";
const std::string kSoundLostLine = "[warning] ofSoundStream: lost the sound output device; playing silently";
// The sound output's own line when its stream is back on the new daemon.
const std::string kSoundBackLine = "[notice ] ofSoundStream: PipeWire is back: sound plays again";

// Whether the program's sound stream is linked to the null sink of the
// daemon behind runtimeDir, both sides.
bool soundReachesNullSink(const std::string& runtimeDir) {
    const std::string links = testsupport::runCommand("XDG_RUNTIME_DIR='" + runtimeDir + "' pw-link -l 2>/dev/null");
    return links.find("visualizer:output_FL\n  |-> null-sink:playback_FL") != std::string::npos &&
           links.find("visualizer:output_FR\n  |-> null-sink:playback_FR") != std::string::npos;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

long countOf(const std::vector<std::string>& lines, const std::string& line) {
    return std::count(lines.begin(), lines.end(), line);
}

// The lines that each restart adds, in any order: each part reports on its own.
std::vector<std::string> linesOfRestarts(int restarts) {
    std::vector<std::string> lines;
    for (int i = 0; i < restarts; ++i) {
        for (const std::string& line : {kLostLine, kBackLine, kSoundLostLine, kSoundBackLine}) lines.push_back(line);
    }
    return lines;
}


// The program still running, then ended by SIGTERM: status 0 within 2 s,
// exactly these lines in any order, and nothing on stderr.
void expectRunningThenPromptCleanEnd(ChildProcess& app, const std::vector<std::string>& lines) {
    EXPECT_TRUE(app.running());
    app.signal(SIGTERM);
    const auto status = app.wait(2s);
    if (!status) {
        app.signal(SIGKILL);
        app.wait(5s);
    }
    EXPECT_EQ(status, 0) << (status ? "ended by signal " + std::to_string(app.termSignal) : "no end on SIGTERM");
    EXPECT_THAT(linesOf(app.out()), UnorderedElementsAreArray(lines)) << app.out();
    EXPECT_EQ(app.err(), "");
}

// The program on the test's own daemons, its node listed and its window up.
struct Running {
    testsupport::PrivatePipeWire daemons;
    bool started = daemons.start();
    ChildProcess app{{testsupport::kBinary}, daemons.environment()};
    bool listed = testsupport::waitForNode("ScreenOutput", 10s, daemons.runtimeDir());
    unsigned long window = testsupport::windowOf(app);

    bool ready() const { return started && listed && window != 0; }
    // Kills the daemons and starts them again; "" once the program has said
    // both lines of restart `n` (from 1) and its node is listed again, else
    // what did not happen.
    std::string restart(int n) {
        daemons.kill();
        if (!waitForLine(kLostLine, n, 5s)) return "no lost line";
        if (!daemons.start()) return "the daemons did not start";
        if (!waitForLine(kBackLine, n, 10s)) return "no back line";
        if (!testsupport::waitForNode("ScreenOutput", 5s, daemons.runtimeDir())) return "the node is not listed";
        return "";
    }
    bool waitForLine(const std::string& line, long count, std::chrono::milliseconds deadline) {
        return testsupport::waitUntil([&] { return countOf(linesOf(app.out()), line) >= count; }, deadline);
    }
};

// Sharing pauses with one line and comes back with the next daemon: the node
// under the same name at the window's size of now (it was resized meanwhile),
// frames for a receiver that stayed and for one that comes new, one line
// each. The picture never stops.
TEST(DaemonRestart, SharingComesBackAtTheCurrentSizeWithOneLineEach) {
    Running run;
    ASSERT_TRUE(run.ready()) << run.app.out() << run.app.err();
    const std::string& runtime = run.daemons.runtimeDir();
    EXPECT_THAT(testsupport::clientsOf(run.app.pid, runtime), Each(std::string("visualizer")));
    EXPECT_THAT(testsupport::clientsOf(run.app.pid), IsEmpty()) << "a client on the session's daemon";
    testsupport::Screen screen;
    testsupport::ScopedEnvironment environment(run.daemons.environment());
    // Looks the node up by name, and again after every loss of its daemon.
    PipeWireReceiver receiver("ScreenOutput", testsupport::kStampsOnly);
    ASSERT_TRUE(receiver.waitFrames(0, 10s));

    run.daemons.kill();
    ASSERT_TRUE(run.waitForLine(kLostLine, 1, 5s));
    ASSERT_TRUE(run.app.running());
    EXPECT_GT(spectrumChange(screen, run.window), 500) << "the picture stopped with the daemon";
    screen.resize(run.window, 1100, 720);  // still wide enough for stylesChange
    std::this_thread::sleep_for(300ms);  // a few frames at the new size, published to nobody
    receiver.clear();

    ASSERT_TRUE(run.daemons.start());
    ASSERT_TRUE(run.waitForLine(kBackLine, 1, 10s));
    EXPECT_TRUE(testsupport::waitForNode("ScreenOutput", 5s, runtime));
    EXPECT_EQ(testsupport::receiveFrames("ScreenOutput", 1100, 720, 3, runtime).size(), 3u)
        << "a new receiver got no frames";
    ASSERT_TRUE(receiver.waitFrames(0, 10s)) << "the receiver that stayed got no frames";
    const testsupport::Frame last = receiver.frames().back();
    EXPECT_EQ(std::make_pair(last.width, last.height), std::make_pair(1100, 720));
    EXPECT_THAT(testsupport::clientsOf(run.app.pid, runtime), ElementsAre("visualizer")) << "one client, once back";
    if (!kSoundBackLine.empty()) {
        EXPECT_TRUE(run.waitForLine(kSoundBackLine, 1, 10s));
        EXPECT_TRUE(testsupport::waitUntil([&] { return soundReachesNullSink(runtime); }, 10s))
            << "the sound did not reach the null sink again";
    }
    EXPECT_GT(spectrumChange(screen, run.window), 500);

    expectRunningThenPromptCleanEnd(run.app, linesOfRestarts(1));
}

// The sound's daemon goes (the native PipeWire output; under PortAudio on
// ALSA's PipeWire device this used to flood stderr with "Expression ...
// failed" lines, stop the spectrum and hang at exit). Now: one line, the
// silent sink takes over so the spectrum keeps moving, and the program ends
// promptly. The test ends the program as soon as it floods, so that it never
// fills the disk.
TEST(DaemonRestart, LosingTheSoundDaemonIsQuietAndTheProgramStillEnds) {
    Running run;
    ASSERT_TRUE(run.ready()) << run.app.out() << run.app.err();
    ASSERT_TRUE(testsupport::waitForNode("visualizer", 3s, run.daemons.runtimeDir()));
    testsupport::Screen screen;

    run.daemons.kill();
    EXPECT_TRUE(run.app.waitForOutput(kSoundLostLine, 3s));
    std::this_thread::sleep_for(200ms);
    const long flood = run.app.errBytes();
    if (flood > 4096) {
        run.app.signal(SIGKILL);
        run.app.wait(5s);
        FAIL() << "stderr flooded: " << flood << " bytes within 0.2 s, beginning:\n" << run.app.err().substr(0, 600);
    }
    ASSERT_TRUE(run.app.running());
    EXPECT_GT(spectrumChange(screen, run.window), 500) << "the spectrum stands still";

    ASSERT_TRUE(run.daemons.start());
    ASSERT_TRUE(run.waitForLine(kBackLine, 1, 10s));
    if (!kSoundBackLine.empty()) {
        EXPECT_TRUE(run.waitForLine(kSoundBackLine, 1, 10s));
    }
    EXPECT_GT(spectrumChange(screen, run.window), 500) << "the spectrum stands still";
    expectRunningThenPromptCleanEnd(run.app, linesOfRestarts(1));
}

// Twenty restarts in a row leave the program as it was after the first: the
// same open descriptors and threads, resident memory within 5 MB.
// Under AddressSanitizer each restart takes several times as long, and its
// leak check at exit counts every allocation left behind: five restarts show
// there what twenty do in the program as shipped.
constexpr int kRestarts = testsupport::kUnderAddressSanitizer ? 5 : 20;

TEST(DaemonRestart, TwentyRestartsLeakNothing) {
    Running run;
    ASSERT_TRUE(run.ready()) << run.app.out() << run.app.err();
    testsupport::ScopedEnvironment environment(run.daemons.environment());
    // Linked again after each restart, so that every new node makes its buffers.
    PipeWireReceiver receiver("ScreenOutput", testsupport::kStampsOnly);
    const auto restartAndReceive = [&](int n) {
        const std::string failed = run.restart(n);
        if (!failed.empty()) return failed;
        receiver.clear();
        return receiver.waitFrames(5, 10s) ? std::string() : "no frames";
    };
    ASSERT_EQ(restartAndReceive(1), "");
    const testsupport::Footprint first = testsupport::footprintOf(run.app.pid);
    for (int n = 2; n <= kRestarts; ++n) ASSERT_EQ(restartAndReceive(n), "") << "restart " << n;
    const testsupport::Footprint last = testsupport::footprintOf(run.app.pid);
    std::printf("after the first restart: %d fds, %d threads, %ld kB; after restart %d: %d, %d, %ld kB\n",
                first.fds, first.threads, first.rssKb, kRestarts, last.fds, last.threads, last.rssKb);
    EXPECT_EQ(last.fds, first.fds);
    EXPECT_EQ(last.threads, first.threads);
    // AddressSanitizer keeps freed memory in quarantine, so its resident
    // memory grows with every free: the bound is for the program as shipped.
    if (!testsupport::kUnderAddressSanitizer) {
        EXPECT_LT(last.rssKb - first.rssKb, 5 * 1024);
    }
    expectRunningThenPromptCleanEnd(run.app, linesOfRestarts(kRestarts));
}

}  // namespace
