#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "FaultSupport.h"

// No sound card and no PipeWire: the runtime folder is empty and private and
// there is no session bus, so neither ALSA's PipeWire device nor the
// publisher reaches a daemon. The program says so once each, draws on, and
// its spectrum still follows the sample it plays into the silent sink.

namespace {

using namespace std::chrono_literals;
using testsupport::ChildProcess;

const std::string kNoDaemonLines =
    "[warning] ofxSyphonServer: no PipeWire daemon: frames are not shared\n"
    "[warning] ofSoundStream: no sound output device; playing silently\n";

struct NoDaemonsCase {
    const char* name;
    bool withData;
};

void PrintTo(const NoDaemonsCase& c, std::ostream* os) { *os << c.name; }

class NoDaemons : public testing::TestWithParam<NoDaemonsCase> {};

TEST_P(NoDaemons, WarnsOnceEachAndTheSpectrumFollowsTheSample) {
    const bool withData = GetParam().withData;
    std::optional<testsupport::CopyWithoutData> copy;
    if (!withData) copy.emplace();
    const std::string binary = withData ? testsupport::kBinary : copy->binary();
    testsupport::TempFolder empty;
    ChildProcess app({binary}, {"XDG_RUNTIME_DIR=" + empty.path(), "PIPEWIRE_REMOTE=", "PIPEWIRE_RUNTIME_DIR=",
                                "DBUS_SESSION_BUS_ADDRESS=", "PULSE_SERVER="});
    const unsigned long window = testsupport::windowOf(app);
    ASSERT_NE(window, 0u) << app.out() << app.err();

    testsupport::Screen screen;
    // The window is mapped before its first frame reaches the screen: wait
    // until the styles show there (a silent spectrum draws them too).
    const auto drawn = [&] {
        const auto pixels = screen.grab(window, 300, 0, 780, 720);
        return std::any_of(pixels.begin(), pixels.end(), [](uint32_t p) { return p != 0; });
    };
    ASSERT_TRUE(testsupport::waitUntil(drawn, 30s)) << "nothing drawn";
    const int changed = testsupport::spectrumChange(screen, window);
    ASSERT_GE(changed, 0);
    if (withData) EXPECT_GT(changed, 1000) << "the spectrum stood still";
    else EXPECT_EQ(changed, 0) << "a silent spectrum moved";

    // The copy without data also names the two files it could not load.
    std::string errors;
    if (!withData) {
        for (const char* file : {"glitchloop01.wav", "glitchT2.wav"}) {
            errors +=
                "[ error ] ofFmodSoundPlayer: loadSound(): could not load \"" + copy->dataFolder() + file + "\"\n";
        }
    }
    testsupport::expectRunningThenCleanEnd(app, kNoDaemonLines, errors);
}

INSTANTIATE_TEST_SUITE_P(Faults, NoDaemons,
                         testing::Values(NoDaemonsCase{"PlayingTheLoop", true}, NoDaemonsCase{"WithoutData", false}),
                         [](const testing::TestParamInfo<NoDaemonsCase>& info) { return std::string(info.param.name); });

}  // namespace
