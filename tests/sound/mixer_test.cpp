// The mixer with an output that does not pull: the main thread's calls return
// at once however many the output has missed, and the output, when it runs
// again, plays what the latest calls asked for.

#include "BufferSize.h"
#include "Mixer.h"
#include "SoundTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

using namespace soundtest;
using of::kit::Mixer;
using of::kit::Sample;
using of::kit::Voice;

namespace {

constexpr int kRate = 48000;
constexpr int kLength = 1000;

std::shared_ptr<Sample> ramp(const std::string& name, float scale) {
    auto frames = stereoRamp(kLength);
    for (float& v : frames) v *= scale;
    return std::make_shared<Sample>(name, kRate, std::move(frames));
}

std::vector<float> render(Mixer& mixer, int frames) {
    std::vector<float> out(static_cast<size_t>(frames) * 2);
    mixer.render(out.data(), frames);
    return out;
}

// A loop sample and a second one, as set-up leaves them: the loop plays and
// loops, the second only loops.
struct TwoPlayers {
    Mixer mixer{kRate};
    std::shared_ptr<Sample> loopSample = ramp("loop", 1.0f), secondSample = ramp("second", 0.5f);
    Voice loop, second;

    TwoPlayers() { loop = mixer.play(loopSample, true); }
    // What the key t does on press and on each repeat: play the second, stop the loop.
    void pressT() {
        mixer.stop(second);
        second = mixer.play(secondSample, true);
        mixer.stop(loop);
    }
    // And on release: stop the second, play the loop from its start.
    void releaseT() {
        mixer.stop(second);
        mixer.stop(loop);
        loop = mixer.play(loopSample, true);
    }
};

struct Stalled {
    const char* name;
    int presses;        // t presses (with repeats) while the output does not pull
    bool released;      // then t released, still without a pull
    float firstFrame;   // the output's first frame when it pulls again
};

void PrintTo(const Stalled& c, std::ostream* os) { *os << c.name; }

class StalledOutput : public testing::TestWithParam<Stalled> {};

TEST_P(StalledOutput, CallsReturnAtOnceAndTheOutputFollowsTheLatest) {
    const Stalled& c = GetParam();
    TwoPlayers players;
    render(players.mixer, 400);  // the output ran, then stopped pulling

    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < c.presses; ++i) players.pressT();
    if (c.released) players.releaseT();
    // Far more calls than any queue would hold; a wait on the output would never end.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));

    const auto out = render(players.mixer, 10);
    EXPECT_FLOAT_EQ(out[0], c.firstFrame) << "not the latest calls' sound, from its start";
    int sounding = 0;
    for (int channel = 0; channel < Mixer::kChannels; ++channel)
        sounding += players.mixer.channelState(channel).playing ? 1 : 0;
    EXPECT_EQ(sounding, 1);
    EXPECT_EQ(players.mixer.isPlaying(players.loop), c.released);
    EXPECT_EQ(players.mixer.isPlaying(players.second), !c.released);
}

INSTANTIATE_TEST_SUITE_P(Mixer, StalledOutput,
                         testing::Values(Stalled{"PressedOnce", 1, false, 0.5f / kLength},
                                         Stalled{"HeldWithRepeats", 5000, false, 0.5f / kLength},
                                         Stalled{"HeldThenReleased", 5000, true, 1.0f / kLength}),
                         [](const testing::TestParamInfo<Stalled>& info) { return std::string(info.param.name); });

TEST(Mixer, ALoopSettingWhileTheOutputStallsKeepsThePlayingWhereItIs) {
    Mixer mixer(kRate);
    const Voice voice = mixer.play(ramp("loop", 1.0f), false);
    render(mixer, 400);
    for (int i = 0; i < 3000; ++i) mixer.setLoop(voice, i % 2 == 0);
    mixer.setLoop(voice, true);
    const auto out = render(mixer, kLength);  // past its end: it loops
    EXPECT_FLOAT_EQ(out[0], 401.0f / kLength);
    EXPECT_FLOAT_EQ(out[2 * (kLength - 400)], 1.0f / kLength);
    EXPECT_TRUE(mixer.isPlaying(voice));
}

TEST(Mixer, SamplesDroppedWhileTheOutputStallsAreFreedOnceItHasRun) {
    Mixer mixer(kRate);
    std::vector<std::weak_ptr<Sample>> dropped;
    Voice voice;
    for (int i = 0; i < 500; ++i) {
        auto sample = ramp("sample" + std::to_string(i), 1.0f);
        dropped.push_back(sample);
        mixer.stop(voice);
        voice = mixer.play(std::move(sample), true);
    }
    mixer.stop(voice);
    mixer.collect();
    // The output never ran; it may still read the sample it had.
    EXPECT_FALSE(dropped.front().expired());
    render(mixer, 1);
    mixer.collect();
    for (size_t i = 0; i < dropped.size(); ++i) ASSERT_TRUE(dropped[i].expired()) << i;
    EXPECT_FALSE(mixer.channelState(0).playing);
}

// What each way out asks for at a time: about 5 ms, as each back end rounds it.
struct Buffer {
    of::kit::OutputKind kind;
    int rate;
    int frames;
};

TEST(BufferSize, EachOutputKeepsItsOwnRule) {
    using of::kit::OutputKind;
    const Buffer table[] = {
        {OutputKind::PortAudio, 44100, 256}, {OutputKind::PortAudio, 48000, 256},
        {OutputKind::PortAudio, 96000, 512}, {OutputKind::PipeWire, 44100, 235},
        {OutputKind::PipeWire, 48000, 256},  {OutputKind::PipeWire, 96000, 512},
        {OutputKind::PipeWire, 8000, 42},    {OutputKind::Silent, 44100, 256},
        {OutputKind::Silent, 48000, 256},    {OutputKind::Silent, 22050, 128},
    };
    for (const Buffer& row : table)
        EXPECT_EQ(of::kit::framesPerBuffer(row.kind, row.rate), row.frames)
            << static_cast<int>(row.kind) << " at " << row.rate;
}

}  // namespace
