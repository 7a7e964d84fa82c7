// The real outputs, in the headless session: the PipeWire stream reaching
// the null sink, and the fall-back to the silent sink with no PipeWire.

#include "SoundTestSupport.h"
#include "ofDataPath.h"
#include "ofSoundPlayer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <thread>

using namespace soundtest;
namespace sound = of::kit::sound;
using namespace std::chrono_literals;

namespace {

// Frames the mixer renders per second of wall-clock time, over a while.
double renderedPerSecond(std::chrono::milliseconds span) {
    const uint64_t before = sound::framesRendered();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(span);
    const uint64_t after = sound::framesRendered();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return static_cast<double>(after - before) / seconds;
}

class Output : public testing::Test {
protected:
    void SetUp() override { of::kit::setDataFolder(std::string(TEST_BIN_DIR) + "/data"); }
    void TearDown() override { ofSoundShutdown(); }

    // Loads and plays the loop as set-up does; returns what reached the console.
    Console startLoop() {
        return captureConsole([&] {
            loop.load("glitchloop01.wav");
            loop.play();
            loop.setLoop(true);
        });
    }

    ofSoundPlayer loop;
};

TEST_F(Output, TheStreamReachesThePipeWireNullSinkInRealTime) {
    ASSERT_NE(std::getenv("XDG_RUNTIME_DIR"), nullptr) << "run inside scripts/headless-session.sh";
    const Console console = startLoop();
    EXPECT_EQ(console.out, "");
    EXPECT_EQ(console.err, "");
    ASSERT_STREQ(sound::outputName(), "PipeWire");

    bool linked = false;
    for (int i = 0; i < 40 && !linked; ++i) {
        std::this_thread::sleep_for(50ms);
        linked = streamReachesNullSink();
    }
    EXPECT_TRUE(linked) << testsupport::runCommand("pw-link -l 2>/dev/null");

    const double pace = renderedPerSecond(1000ms) / sound::sampleRate();
    EXPECT_GT(pace, 0.9);
    EXPECT_LT(pace, 1.1);
    EXPECT_TRUE(loop.isPlaying());
    RecordProperty("output_latency_ms", std::to_string(sound::outputLatencySeconds() * 1000.0));
    RecordProperty("sample_rate", sound::sampleRate());
    std::cerr << "output latency " << sound::outputLatencySeconds() * 1000.0 << " ms at " << sound::sampleRate()
              << " Hz, real-time pace " << pace << "\n";
}

TEST_F(Output, WithoutPipeWireItPlaysSilentlyWithOneWarning) {
    // An empty runtime folder: no PipeWire socket for ALSA's default device to reach.
    TempFolder empty;
    setenv("XDG_RUNTIME_DIR", empty.path().c_str(), 1);
    setenv("PIPEWIRE_RUNTIME_DIR", empty.path().c_str(), 1);
    unsetenv("PIPEWIRE_REMOTE");
    const Console console = startLoop();
    EXPECT_EQ(console.out, "[warning] ofSoundStream: no sound output device; playing silently\n");
    EXPECT_EQ(console.err, "");
    ASSERT_STREQ(sound::outputName(), "silent");

    const double pace = renderedPerSecond(500ms) / sound::sampleRate();
    EXPECT_GT(pace, 0.9);
    EXPECT_LT(pace, 1.1);
    EXPECT_TRUE(loop.isPlaying());
    // The spectrum follows the sound as with a device (the loop has short
    // silent gaps, so look over a quarter of a second).
    float loudest = 0.0f;
    for (int i = 0; i < 25 && loudest == 0.0f; ++i) {
        const float* bands = ofSoundGetSpectrum(56);
        loudest = *std::max_element(bands, bands + 56);
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_GT(loudest, 0.0f);
}

}  // namespace
