// The PipeWire output losing its daemon under a running mixer: one warning,
// then the silent sink pulls the same mixer on, at real-time pace, with the
// channels where they were; a daemon that answers again (or for the first
// time) gets a new stream of the same mixer, with one notice; and shutting
// down never waits on the dead daemon.

#include "PrivateDaemons.h"
#include "Registry.h"
#include "SoundTestSupport.h"
#include "ofDataPath.h"
#include "ofSoundPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <thread>

using namespace soundtest;
namespace sound = of::kit::sound;
using namespace std::chrono_literals;

namespace {

constexpr int kSeconds = 20;  // long enough that it never ends during a test

const std::string kLostLine = "[warning] ofSoundStream: lost the sound output device; playing silently\n";
const std::string kBackLine = "[notice ] ofSoundStream: PipeWire is back: sound plays again\n";

// The sound on daemons of the test's own, which it kills and starts.
class PrivateDaemons : public testing::Test {
protected:
    void SetUp() override {
        of::kit::setDataFolder(folder.path());
        writeWav(folder.file("long.wav"), stereoSine(440.0, 0.5, 48000 * kSeconds, 48000), 2, 48000);
    }
    void TearDown() override {
        ofSoundShutdown();
        of::kit::setDataFolder("");
    }

    // Loads and plays the long sample; returns what reached the console.
    Console startPlaying() {
        return captureConsole([&] {
            ASSERT_TRUE(player.load("long.wav"));
            player.play();
        });
    }

    int64_t position() { return sound::channelState(channelOf(folder.file("long.wav"))).position; }

    // The program's frames (each reads the spectrum) until done holds; false
    // when it did not within the bound.
    static bool framesUntil(const std::function<bool()>& done, std::chrono::seconds bound) {
        const auto end = std::chrono::steady_clock::now() + bound;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            ofSoundGetSpectrum(56);
            std::this_thread::sleep_for(16ms);
        }
        return true;
    }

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

    testsupport::PrivatePipeWire daemons;
    // The sound reaches the test's own daemons and nothing else.
    testsupport::ScopedEnvironment environment{daemons.environment()};
    TempFolder folder;
    ofSoundPlayer player;
};

class DaemonLoss : public PrivateDaemons {
protected:
    void SetUp() override {
        PrivateDaemons::SetUp();
        ASSERT_TRUE(daemons.start());
        const Console console = startPlaying();
        EXPECT_EQ(console.out + console.err, "");
        ASSERT_STREQ(sound::outputName(), "PipeWire");
        EXPECT_EQ(testsupport::clientsOf(getpid(), daemons.runtimeDir()), std::vector<std::string>{"visualizer"});
    }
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

TEST_F(DaemonLoss, WhenADaemonAnswersAgainANewStreamPlaysTheSameMixerOnFromWhereItIs) {
    std::this_thread::sleep_for(300ms);
    const Console console = captureConsole([&] {
        daemons.kill();
        ASSERT_TRUE(framesUntil([] { return std::string(sound::outputName()) == "silent"; }, 10s));
        const int64_t atLoss = position();
        ASSERT_TRUE(daemons.start());
        // The sink plays until the new stream pulls the mixer.
        ASSERT_TRUE(framesUntil(
            [] { return std::string(sound::outputName()) == "PipeWire" && !sound::standingIn(); }, 20s))
            << sound::outputName() << (sound::standingIn() ? ", the sink stands in" : "");
        EXPECT_GT(position(), atLoss) << "the sound started over";
        EXPECT_EQ(sound::sampleRate(), 48000);
        EXPECT_TRUE(player.isPlaying());
        EXPECT_TRUE(framesUntil(streamReachesNullSink, 10s)) << "the new stream never reached the null sink";
        const double measured = pace(1000ms);
        EXPECT_GT(measured, 0.9);
        EXPECT_LT(measured, 1.1);
        EXPECT_FALSE(sound::standingIn());
    });
    EXPECT_EQ(console.out, kLostLine + kBackLine);
    EXPECT_EQ(console.err, "");
    EXPECT_EQ(testsupport::clientsOf(getpid(), daemons.runtimeDir()), std::vector<std::string>{"visualizer"});
}

// A daemon that has just answered again may pause the new stream while it
// sets up (WirePlumber linking it, the sink appearing): that is part of
// coming back, and no stall is said.
TEST_F(DaemonLoss, APauseRightAfterTheDaemonIsBackIsNoStall) {
    const Console console = captureConsole([&] {
        daemons.kill();
        ASSERT_TRUE(framesUntil([] { return std::string(sound::outputName()) == "silent"; }, 10s));
        ASSERT_TRUE(daemons.start());
        ASSERT_TRUE(framesUntil(
            [] { return std::string(sound::outputName()) == "PipeWire" && !sound::standingIn(); }, 20s));
        daemons.signal(SIGSTOP);
        framesUntil([] { return false; }, 1s);  // longer than a stall takes to be seen
        daemons.signal(SIGCONT);
        EXPECT_TRUE(framesUntil([] { return !sound::standingIn(); }, 10s));
        framesUntil([] { return false; }, 2s);  // past the settling
    });
    EXPECT_EQ(console.out, kLostLine + kBackLine);
    EXPECT_EQ(console.err, "");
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

// No daemon answers at start (and ALSA's device has none to reach either):
// the sink plays; the first daemon that answers gets the sound.
TEST_F(PrivateDaemons, TheFirstDaemonThatAnswersAfterStartGetsTheSound) {
    Console console = startPlaying();
    EXPECT_EQ(console.out, "[warning] ofSoundStream: no sound output device; playing silently\n");
    ASSERT_STREQ(sound::outputName(), "silent");
    console = captureConsole([&] {
        ASSERT_TRUE(framesUntil([&] { return position() > 0; }, 10s)) << "the sink does not play";
        ASSERT_TRUE(daemons.start());
        ASSERT_TRUE(framesUntil(
            [] { return std::string(sound::outputName()) == "PipeWire" && !sound::standingIn(); }, 20s));
        EXPECT_TRUE(framesUntil(streamReachesNullSink, 10s)) << "the stream never reached the null sink";
        EXPECT_TRUE(player.isPlaying());
    });
    EXPECT_EQ(console.out, kBackLine);
    EXPECT_EQ(console.err, "");
}

}  // namespace
