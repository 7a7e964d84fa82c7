// The silent sink: the mixer pulled on its own thread at real-time pace, with
// commands from the main thread arriving while it runs.

#include "SoundTestSupport.h"
#include "ofDataPath.h"
#include "ofSoundPlayer.h"

#include <gtest/gtest.h>

#include <chrono>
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

}  // namespace
