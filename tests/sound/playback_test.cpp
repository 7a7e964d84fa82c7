// Play, stop and looping of ofSoundPlayer over the real mixer, pulled by hand,
// so positions and output can be checked to the frame.

#include "SoundTestSupport.h"
#include "ofDataPath.h"
#include "ofSoundPlayer.h"

#include <gtest/gtest.h>

using namespace soundtest;
namespace sound = of::kit::sound;

namespace {

constexpr int kRate = 48000;
// positionOf counts in these frames: after n frames of a looping sample it reports n % kLength.
constexpr int kLength = 1000;  // frames of each test sample

class Playback : public testing::Test {
protected:
    void SetUp() override {
        sound::startForTests(kRate);
        of::kit::setDataFolder(folder.path());
        writeWav(folder.file("first.wav"), stereoRamp(kLength), 2, kRate);
        // The second sample is the first at half level, so anything it adds to the output shows in
        // the values checked.
        auto second = stereoRamp(kLength);
        for (auto& v : second) v *= 0.5f;
        writeWav(folder.file("second.wav"), second, 2, kRate);
        // An ASSERT in SetUp ends the test here, so no test runs with a player that failed to
        // load.
        ASSERT_TRUE(first.load("first.wav"));
        ASSERT_TRUE(secondPlayer.load("second.wav"));
    }
    void TearDown() override {
        ofSoundShutdown();
        of::kit::setDataFolder("");
    }

    int64_t positionOf(const std::string& name) {
        const int channel = channelOf(folder.file(name));
        // A negative channel from channelOf gives -1 instead of reading channel state.
        return channel < 0 ? -1 : sound::channelState(channel).position;
    }

    TempFolder folder;
    ofSoundPlayer first, secondPlayer;
};

TEST_F(Playback, PlayThenSetLoopLoopsFromTheEndOfTheFirstPass) {
    first.play();
    first.setLoop(true);
    // 1300 frames: the first pass ends at frame 999 and the loop set after play wraps it, leaving
    // it 300 frames into the second pass.
    sound::pull(kLength + 300);
    EXPECT_TRUE(first.isPlaying());
    EXPECT_EQ(positionOf("first.wav"), 300);
    // The output wraps to the sample's first frame right after its last.
    const auto out = sound::pull(2 * kLength - 300);  // now at the end of the second pass
    // Output is interleaved stereo, so index 2*k is the left sample of frame k; frame 699 of this
    // pull is position 999, the last one.
    EXPECT_FLOAT_EQ(out[2 * (kLength - 300 - 1)], 1.0f);
    EXPECT_FLOAT_EQ(out[2 * (kLength - 300)], 1.0f / kLength);
}

TEST_F(Playback, WithoutLoopItPlaysOnceAndStops) {
    first.play();
    // 1010 frames: the last sample frame is index 999 and frame 1000 is the first after the end,
    // which is silent.
    auto out = sound::pull(kLength + 10);
    EXPECT_FALSE(first.isPlaying());
    EXPECT_FLOAT_EQ(out[2 * (kLength - 1)], 1.0f);
    EXPECT_EQ(out[2 * kLength], 0.0f);
    EXPECT_EQ(sound::playingChannels(), 0);
}

TEST_F(Playback, SetLoopWhileStoppedOnlyRecordsTheSetting) {
    first.setLoop(true);
    EXPECT_FALSE(first.isPlaying());
    sound::pull(256);
    EXPECT_EQ(sound::playingChannels(), 0);
    first.play();  // the recorded setting applies from the start
    // 3007 frames is three whole passes plus 7, so the position is 7.
    sound::pull(3 * kLength + 7);
    EXPECT_TRUE(first.isPlaying());
    EXPECT_EQ(positionOf("first.wav"), 7);
}

TEST_F(Playback, SetLoopOffLetsAPlayingLoopEndAtItsEnd) {
    first.setLoop(true);
    first.play();
    sound::pull(kLength + 100);
    first.setLoop(false);
    // After 1100 frames the position is 100; 899 more bring it to 999, with the last frame still
    // to be rendered.
    sound::pull(kLength - 100 - 1);
    EXPECT_TRUE(first.isPlaying());
    // These 2 frames render frame 999 and then pass the end, where the channel stops.
    sound::pull(2);
    EXPECT_FALSE(first.isPlaying());
}

TEST_F(Playback, PlayAndStopInOneFrameLeavesItStopped) {
    first.setLoop(true);
    first.play();
    first.stop();
    EXPECT_FALSE(first.isPlaying());
    // No pull came between play and stop, so nothing reaches the mixer's output.
    const auto out = sound::pull(512);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; }));
    EXPECT_EQ(sound::playingChannels(), 0);
}

TEST_F(Playback, PlayWhilePlayingRestartsFromTheBeginningOnOneChannel) {
    first.setLoop(true);
    first.play();
    sound::pull(400);
    first.play();
    const auto out = sound::pull(10);
    EXPECT_EQ(sound::playingChannels(), 1);
    // A first output sample of 1/kLength shows the restart rendered frame 0.
    EXPECT_FLOAT_EQ(out[0], 1.0f / kLength);
    EXPECT_EQ(positionOf("first.wav"), 10);
}

TEST_F(Playback, TheTKeySequenceLeavesOnlyTheFirstSoundingFromItsStart) {
    // As set-up leaves them: the first plays and loops, the second only loops.
    first.play();
    first.setLoop(true);
    secondPlayer.setLoop(true);
    sound::pull(700);
    // t pressed, with two auto-repeats: play the second, stop the first.
    for (int press = 0; press < 3; ++press) {
        secondPlayer.play();
        first.stop();
        sound::pull(300);
    }
    EXPECT_EQ(sound::playingChannels(), 1);
    EXPECT_TRUE(secondPlayer.isPlaying());
    EXPECT_FALSE(first.isPlaying());
    // t released: stop the second, play the first.
    secondPlayer.stop();
    first.play();
    const auto out = sound::pull(100);
    EXPECT_EQ(sound::playingChannels(), 1);
    EXPECT_TRUE(first.isPlaying());
    EXPECT_FALSE(secondPlayer.isPlaying());
    EXPECT_EQ(positionOf("first.wav"), 100);
    // Only the first sounds, from its very first frame.
    for (int i = 0; i < 100; ++i) ASSERT_FLOAT_EQ(out[2 * i], static_cast<float>(i + 1) / kLength) << i;
}

TEST_F(Playback, UnloadAndDestructionStopAndReleaseTheSound) {
    first.setLoop(true);
    first.play();
    sound::pull(100);
    // unload has to stop a looping sound; isPlaying turns false at once, with no pull needed.
    first.unload();
    EXPECT_FALSE(first.isLoaded());
    EXPECT_FALSE(first.isPlaying());
    sound::pull(100);
    EXPECT_EQ(sound::playingChannels(), 0);

    {
        ofSoundPlayer scoped;
        ASSERT_TRUE(scoped.load("second.wav"));
        scoped.setLoop(true);
        scoped.play();
        sound::pull(100);
    }
    // The scoped player's destructor has to stop its looping sound, so this pull finds no channel
    // playing.
    sound::pull(100);
    EXPECT_EQ(sound::playingChannels(), 0);
}

TEST_F(Playback, TheMixerKeepsAStoppedSampleUntilTheOutputHasLetGoOfIt) {
    auto sample = std::make_shared<of::kit::Sample>("held", kRate, stereoRamp(kLength));
    std::weak_ptr<of::kit::Sample> watch = sample;
    of::kit::Mixer& mixer = *sound::mixer();
    // Moving the sample leaves the mixer holding the only strong references, so watch expires
    // exactly when the mixer lets go.
    const of::kit::Voice voice = mixer.play(std::move(sample), true);
    sound::pull(100);
    mixer.stop(voice);
    // collect runs on the main side, yet it keeps the sample, because no pull has applied the stop
    // yet.
    mixer.collect();
    EXPECT_FALSE(watch.expired()) << "released before the output thread applied the stop";
    sound::pull(1);  // the output applies the stop; the main side then releases it
    EXPECT_TRUE(watch.expired());
}

TEST_F(Playback, APlayerThatFailedToLoadDoesNothingAndSaysNothing) {
    ofSoundPlayer missing;
    // The failed load's own console output is captured and dropped, so only the later calls are
    // checked for silence.
    captureConsole([&] { missing.load("not-there.wav"); });
    const Console console = captureConsole([&] {
        missing.play();
        missing.setLoop(true);
        missing.stop();
        missing.play();
    });
    EXPECT_EQ(console.out, "");
    EXPECT_EQ(console.err, "");
    EXPECT_FALSE(missing.isPlaying());
    EXPECT_FALSE(missing.isLoaded());
    const auto out = sound::pull(256);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; }));
}

TEST_F(Playback, ShutdownStopsEverythingAndALaterLoadStartsAgain) {
    first.setLoop(true);
    first.play();
    sound::pull(100);
    ofSoundShutdown();
    EXPECT_FALSE(first.isPlaying());
    EXPECT_EQ(sound::mixer(), nullptr);
    // With the mixer gone, play on an existing player has no effect.
    first.play();  // no sound system: nothing happens
    ofSoundShutdown();  // twice is fine

    sound::startForTests(kRate);
    ofSoundPlayer again;
    ASSERT_TRUE(again.load("first.wav"));
    // Restarting the sound system does not bring back the old player's playback; only the new
    // player plays.
    EXPECT_FALSE(first.isPlaying());
    again.play();
    sound::pull(10);
    EXPECT_EQ(sound::playingChannels(), 1);
}

}  // namespace
