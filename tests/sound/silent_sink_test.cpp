// The silent sink: the mixer pulled on its own thread at real-time pace, with
// commands from the main thread arriving while it runs; and the sink standing
// in for an output that stops pulling (the manual output, pulled here).

#include "SoundTestSupport.h"
#include "ofDataPath.h"
#include "ofSoundPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

using namespace soundtest;
namespace sound = of::kit::sound;
using namespace std::chrono_literals;

namespace {

class SilentSinkTest : public testing::Test {
protected:
    void SetUp() override {
        sound::setOutputMode(sound::OutputMode::Silent);
        of::kit::setDataFolder(std::string(TEST_BIN_DIR) + "/data");
    }
    void TearDown() override {
        ofSoundShutdown();
        sound::setOutputMode(sound::OutputMode::Device);
        of::kit::setDataFolder("");
    }
};

TEST_F(SilentSinkTest, PullsTheMixerAtRealTimePaceAndLoops) {
    ofSoundPlayer glitch;  // 2 s long
    ASSERT_TRUE(glitch.load("glitchT2.wav"));
    ASSERT_STREQ(sound::outputName(), "silent");
    glitch.play();
    glitch.setLoop(true);
    const uint64_t before = sound::framesRendered();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(2300ms);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double pace = (sound::framesRendered() - before) / seconds / sound::sampleRate();
    EXPECT_GT(pace, 0.95);
    EXPECT_LT(pace, 1.05);
    // Past the end of its first pass, and looping.
    EXPECT_TRUE(glitch.isPlaying());
    const int64_t position = sound::channelState(channelOf(ofToDataPath("glitchT2.wav"))).position;
    EXPECT_LT(position, sound::sampleRate());
}

TEST_F(SilentSinkTest, PlayAndStopInOneFrameLeaveItStoppedWhileTheOutputRuns) {
    ofSoundPlayer loop;
    ASSERT_TRUE(loop.load("glitchloop01.wav"));
    loop.setLoop(true);
    for (int frame = 0; frame < 2000; ++frame) {
        loop.play();
        loop.stop();
        ASSERT_FALSE(loop.isPlaying());
    }
    std::this_thread::sleep_for(30ms);  // several buffers
    EXPECT_EQ(sound::playingChannels(), 0);
    const float* bands = ofSoundGetSpectrum(56);
    EXPECT_TRUE(std::all_of(bands, bands + 56, [](float v) { return v == 0.0f; }));
}

const std::string kStallLine =
    "[warning] ofSoundStream: the sound output stalled; playing silently until it runs again\n";
const std::string kLostLine = "[warning] ofSoundStream: lost the sound output device; playing silently\n";

enum class End { Resume, Loss };

struct Stalls {
    const char* name;
    int stalls;  // times the output stops pulling for good and all
    End end;     // it pulls again after the last, or loses its device
    std::string lines;
};

void PrintTo(const Stalls& c, std::ostream* os) { *os << c.name; }

class StandIn : public testing::TestWithParam<Stalls> {
protected:
    static constexpr int kRate = 48000;
    static constexpr int kBuffer = 256;

    void SetUp() override {
        sound::setOutputMode(sound::OutputMode::ManualWithStandIn, kRate);
        of::kit::setDataFolder(folder.path());
        writeWav(folder.file("long.wav"), stereoSine(440.0, 0.5, kRate * 30, kRate), 2, kRate);
        ASSERT_TRUE(player.load("long.wav"));
        player.play();
        player.setLoop(true);
    }
    void TearDown() override {
        ofSoundShutdown();
        sound::setOutputMode(sound::OutputMode::Device);
        of::kit::setDataFolder("");
    }

    int64_t position() { return sound::channelState(channelOf(folder.file("long.wav"))).position; }

    // The program's frame: the kit's step, through the spectrum read.
    static float loudestBand() {
        const float* bands = ofSoundGetSpectrum(56);
        return *std::max_element(bands, bands + 56);
    }

    // The output pulls at its real-time pace (the program's frames going on
    // meanwhile) until done holds; false when it never did.
    bool pullUntil(const std::function<bool()>& done) {
        const auto start = std::chrono::steady_clock::now();
        while (!done()) {
            if (std::chrono::steady_clock::now() - start > 20s) return false;
            sound::pull(kBuffer);
            lastPull = std::chrono::steady_clock::now();
            loudestBand();
            std::this_thread::sleep_for(std::chrono::microseconds(1000000 * kBuffer / kRate));
        }
        return true;
    }

    // The output pulls no more: frames go on until the sink stands in.
    void stall() {
        const auto start = std::chrono::steady_clock::now();
        while (!sound::standingIn()) {
            ASSERT_LT(std::chrono::steady_clock::now() - start, 20s) << "the sink never stood in";
            loudestBand();
            std::this_thread::sleep_for(16ms);
        }
        EXPECT_GE(std::chrono::steady_clock::now() - lastPull, 500ms) << "stood in before the output stalled";
        // The same mixer plays on, at the real-time pace, and the spectrum moves.
        const int64_t before = position();
        float loudest = 0.0f;
        for (int frame = 0; frame < 20; ++frame) {
            loudest = std::max(loudest, loudestBand());
            std::this_thread::sleep_for(16ms);
        }
        EXPECT_GT(position(), before);
        EXPECT_GT(loudest, 0.0f);
    }

    TempFolder folder;
    ofSoundPlayer player;
    std::chrono::steady_clock::time_point lastPull = std::chrono::steady_clock::now();
};

TEST_P(StandIn, TheSinkPlaysTheSameMixerWhileTheOutputStallsWithOneLineEach) {
    const Stalls& c = GetParam();
    const Console console = captureConsole([&] {
        int pulls = 0;
        ASSERT_TRUE(pullUntil([&] { return ++pulls > 40; }));
        EXPECT_FALSE(sound::standingIn());
        for (int stalls = 0; stalls < c.stalls; ++stalls) {
            stall();
            if (stalls + 1 == c.stalls && c.end == End::Loss) break;
            // The output pulls again: the sink stops, and from then on the
            // mixer renders exactly what the output pulls.
            ASSERT_TRUE(pullUntil([] { return !sound::standingIn(); }));
            const uint64_t before = sound::framesRendered();
            pulls = 0;
            ASSERT_TRUE(pullUntil([&] { return ++pulls > 20; }));
            EXPECT_EQ(sound::framesRendered() - before, uint64_t{20} * kBuffer) << "two threads rendered";
        }
        if (c.end == End::Loss) {
            sound::loseManualOutput();
            const int64_t before = position();
            for (int frame = 0; frame < 20; ++frame) {
                loudestBand();
                std::this_thread::sleep_for(16ms);
            }
            EXPECT_STREQ(sound::outputName(), "silent");
            EXPECT_TRUE(sound::standingIn());
            EXPECT_GT(position(), before);
            EXPECT_TRUE(player.isPlaying());
        }
    });
    EXPECT_EQ(console.out, c.lines);
    EXPECT_EQ(console.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Sound, StandIn,
    testing::Values(Stalls{"OneStall", 1, End::Resume, kStallLine},
                    Stalls{"TwoStalls", 2, End::Resume, kStallLine + kStallLine},
                    Stalls{"StallThenLoss", 1, End::Loss, kStallLine + kLostLine},
                    Stalls{"LossWithoutStall", 0, End::Loss, kLostLine}),
    [](const testing::TestParamInfo<Stalls>& info) { return std::string(info.param.name); });

}  // namespace
