// The PipeWire output losing its daemon under a running mixer: one warning,
// then the silent sink pulls the same mixer on, at real-time pace, with the
// channels where they were; and shutting down never waits on the dead daemon.

#include "FaultSupport.h"
#include "SoundTestSupport.h"
#include "ofDataPath.h"
#include "ofSoundPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

using namespace soundtest;
namespace sound = of::kit::sound;
using namespace std::chrono_literals;

namespace {

constexpr int kSeconds = 20;  // long enough that it never ends during a test

const std::string kLostLine = "[warning] ofSoundStream: lost the sound output device; playing silently\n";

class DaemonLoss : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(daemons.start());
        for (const char* name : {"XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS", "PIPEWIRE_REMOTE",
                                 "PIPEWIRE_RUNTIME_DIR", "PULSE_SERVER"}) {
            const char* value = std::getenv(name);
            saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        // The sound reaches the test's own daemons and nothing else.
        for (const std::string& entry : daemons.environment()) {
            const auto eq = entry.find('=');
            const std::string name = entry.substr(0, eq), value = entry.substr(eq + 1);
            if (value.empty()) unsetenv(name.c_str());
            else setenv(name.c_str(), value.c_str(), 1);
        }
        of::kit::setDataFolder(folder.path());
        writeWav(folder.file("long.wav"), stereoSine(440.0, 0.5, 48000 * kSeconds, 48000), 2, 48000);
        const Console console = captureConsole([&] {
            ASSERT_TRUE(player.load("long.wav"));
            player.play();
        });
        EXPECT_EQ(console.out + console.err, "");
        ASSERT_STREQ(sound::outputName(), "PipeWire");
        EXPECT_EQ(faults::clientsOf(getpid(), daemons.runtimeDir()), std::vector<std::string>{"visualizer"});
    }
    void TearDown() override {
        ofSoundShutdown();
        of::kit::setDataFolder("");
        for (const auto& [name, value] : saved) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
    }

    int64_t position() { return sound::channelState(channelOf(folder.file("long.wav"))).position; }

    // Frames rendered per second of wall-clock time over the span, as a
    // fraction of the mixer's rate.
    static double pace(std::chrono::milliseconds span) {
        const uint64_t before = sound::framesRendered();
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(span);
        const uint64_t after = sound::framesRendered();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return static_cast<double>(after - before) / seconds / sound::sampleRate();
    }

    faults::PrivatePipeWire daemons;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    TempFolder folder;
    ofSoundPlayer player;
};

TEST_F(DaemonLoss, OneWarningThenTheSilentSinkPullsTheSameMixerInRealTime) {
    std::this_thread::sleep_for(300ms);
    const int64_t before = position();
    EXPECT_GT(before, 0);

    Console console = captureConsole([&] {
        daemons.kill();
        // The program's frames go on: each asks for the spectrum.
        for (int frame = 0; frame < 60; ++frame) {
            ofSoundGetSpectrum(56);
            std::this_thread::sleep_for(16ms);
        }
    });
    EXPECT_EQ(console.out, kLostLine);
    EXPECT_EQ(console.err, "");
    ASSERT_STREQ(sound::outputName(), "silent");
    EXPECT_EQ(sound::sampleRate(), 48000);

    // Where it was, not started over.
    EXPECT_GE(position(), before);
    EXPECT_TRUE(player.isPlaying());
    console = captureConsole([&] {
        const int64_t atSwitch = position();
        const double measured = pace(1000ms);
        EXPECT_GT(measured, 0.95);
        EXPECT_LT(measured, 1.05);
        EXPECT_GT(position() - atSwitch, 48000 * 9 / 10);
        const float* bands = ofSoundGetSpectrum(56);
        EXPECT_GT(*std::max_element(bands, bands + 56), 0.0f) << "the spectrum stands still";
    });
    EXPECT_EQ(console.out + console.err, "") << "a second warning, or PipeWire talking";
}

TEST_F(DaemonLoss, ShuttingDownWithTheDaemonGoneIsPromptAndQuiet) {
    daemons.kill();
    std::this_thread::sleep_for(300ms);  // the loss is seen, but not yet acted on
    const auto start = std::chrono::steady_clock::now();
    const Console console = captureConsole([] { ofSoundShutdown(); });
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_EQ(console.out + console.err, "");
    EXPECT_STREQ(sound::outputName(), "");
}

}  // namespace
