// Loading and decoding: the two real samples, broken files and their one
// error line, channel and rate conversion, decoding from memory.

#include "Sample.h"
#include "SoundTestSupport.h"
#include "ofDataPath.h"
#include "ofSoundPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace soundtest;
namespace sound = of::kit::sound;

namespace {

constexpr int kRate = 48000;

std::string errorLine(const std::string& path) {
    return "[ error ] ofFmodSoundPlayer: loadSound(): could not load \"" + path + "\"\n";
}

class Loading : public testing::Test {
protected:
    void SetUp() override { sound::startForTests(kRate); }
    void TearDown() override {
        ofSoundShutdown();
        of::kit::setDataFolder("");
    }
    TempFolder folder;
};

struct RealSample {
    const char* name;
    int64_t framesAt44100;
};

class RealSamples : public testing::TestWithParam<RealSample> {};

TEST_P(RealSamples, DecodeWholeAtTheMixerRateAndLoopWithoutAClick) {
    const std::string path = std::string(TEST_BIN_DIR) + "/data/" + GetParam().name;
    const auto native = of::kit::decodeSampleFile(path, 44100);
    ASSERT_TRUE(native);
    EXPECT_EQ(native->frameCount(), GetParam().framesAt44100);
    const auto converted = of::kit::decodeSampleFile(path, kRate);
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->frameCount(), GetParam().framesAt44100 * kRate / 44100);

    // The jump from the last frame to the first is no larger than the steps
    // that the sound makes inside itself.
    const float* f = native->frames();
    const int64_t n = native->frameCount();
    std::vector<float> steps;
    for (int64_t i = 1; i < n; ++i) steps.push_back(std::abs(f[2 * i] - f[2 * (i - 1)]));
    std::nth_element(steps.begin(), steps.begin() + steps.size() * 999 / 1000, steps.end());
    const float typical = steps[steps.size() * 999 / 1000];
    EXPECT_LE(std::abs(f[0] - f[2 * (n - 1)]), typical);
    EXPECT_LE(std::abs(f[1] - f[2 * (n - 1) + 1]), typical);
}

INSTANTIATE_TEST_SUITE_P(Samples, RealSamples,
                         testing::Values(RealSample{"glitchloop01.wav", 4 * 44100},
                                         RealSample{"glitchT2.wav", 2 * 44100}),
                         [](const auto& info) {
                             const std::string name = info.param.name;
                             return name.substr(0, name.find('.'));
                         });

TEST_F(Loading, BothSamplesLoadFromTheDataFolderSilently) {
    of::kit::setDataFolder(std::string(TEST_BIN_DIR) + "/data");
    ofSoundPlayer loop, glitch;
    bool loaded = false;
    const Console console = captureConsole([&] { loaded = loop.load("glitchloop01.wav") && glitch.load("glitchT2.wav"); });
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(loop.isLoaded() && glitch.isLoaded());
    EXPECT_EQ(console.out, "");
    EXPECT_EQ(console.err, "");
    // The two are clearly different sounds.
    const auto a = of::kit::decodeSampleFile(ofToDataPath("glitchloop01.wav"), 44100);
    const auto b = of::kit::decodeSampleFile(ofToDataPath("glitchT2.wav"), 44100);
    EXPECT_NE(a->frameCount(), b->frameCount());
}

// Each broken file: false, and exactly the one error line on stderr.
TEST_F(Loading, BrokenFilesGiveOneErrorLineWithTheResolvedPath) {
    of::kit::setDataFolder(folder.path());
    writeWav(folder.file("good.wav"), stereoSine(440, 0.5, 4800, kRate), 2, kRate, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const std::string good = slurp(folder.file("good.wav"));
    auto put = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(folder.file(name), std::ios::binary) << bytes;
    };
    put("empty.wav", "");
    put("text.wav", "This is not a sound, only some words.\n");
    put("cut-header.wav", good.substr(0, 30));
    put("cut-data.wav", good.substr(0, good.size() / 2));
    // 8-bit mono at 200 Hz: small on disk, but 240 times as many frames at
    // the mixer's rate: 2.3 GiB decoded.
    {
        std::vector<float> quiet(1200000, 0.0f);
        writeWav(folder.file("huge.wav"), quiet, 1, 200, SF_FORMAT_WAV | SF_FORMAT_PCM_U8);
    }
    for (const char* name : {"missing.wav", "empty.wav", "text.wav", "cut-header.wav", "cut-data.wav", "huge.wav"}) {
        ofSoundPlayer player;
        bool loaded = true;
        const Console console = captureConsole([&] { loaded = player.load(name); });
        EXPECT_FALSE(loaded) << name;
        EXPECT_FALSE(player.isLoaded()) << name;
        EXPECT_EQ(console.err, errorLine(folder.file(name))) << name;
        EXPECT_EQ(console.out, "") << name;
    }
    ofSoundPlayer player;
    EXPECT_TRUE(player.load("good.wav"));
}

TEST_F(Loading, BothSamplesMissingGiveTwoLinesInOrder) {
    of::kit::setDataFolder(folder.path());
    ofSoundPlayer loop, glitch;
    const Console console = captureConsole([&] {
        loop.load("glitchloop01.wav");
        glitch.load("glitchT2.wav");
    });
    EXPECT_EQ(console.err, errorLine(folder.file("glitchloop01.wav")) + errorLine(folder.file("glitchT2.wav")));
    EXPECT_EQ(console.out, "");
}

TEST_F(Loading, MonoAtAnotherRateBecomesStereoAtTheMixerRate) {
    constexpr int kFrom = 22050;
    std::vector<float> sine(kFrom);  // one second of 1 kHz at half scale
    for (int i = 0; i < kFrom; ++i) sine[i] = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * 1000.0 * i / kFrom));
    writeWav(folder.file("mono.wav"), sine, 1, kFrom);
    const auto sample = of::kit::decodeSampleFile(folder.file("mono.wav"), kRate);
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->rate(), kRate);
    EXPECT_EQ(sample->frameCount(), kRate);
    const float* f = sample->frames();
    double worst = 0.0;
    for (int i = kRate / 4; i < kRate * 3 / 4; ++i) {
        EXPECT_EQ(f[2 * i], f[2 * i + 1]);
        worst = std::max(worst, std::abs(f[2 * i] - 0.5 * std::sin(2.0 * std::numbers::pi * 1000.0 * i / kRate)));
    }
    EXPECT_LT(worst, 0.01);  // the same tone, in time
}

TEST_F(Loading, MoreThanTwoChannelsKeepTheFirstTwo) {
    std::vector<float> quad;
    for (int i = 0; i < 100; ++i) quad.insert(quad.end(), {0.25f, -0.5f, 0.9f, 0.75f});
    writeWav(folder.file("quad.wav"), quad, 4, kRate);
    const auto sample = of::kit::decodeSampleFile(folder.file("quad.wav"), kRate);
    ASSERT_TRUE(sample);
    ASSERT_EQ(sample->frameCount(), 100);
    EXPECT_EQ(sample->frames()[2 * 50], 0.25f);
    EXPECT_EQ(sample->frames()[2 * 50 + 1], -0.5f);
}

TEST_F(Loading, DecodingFromMemoryMatchesTheFile) {
    writeWav(folder.file("ramp.wav"), stereoRamp(777), 2, kRate);
    const std::string bytes = slurp(folder.file("ramp.wav"));
    const auto fromFile = of::kit::decodeSampleFile(folder.file("ramp.wav"), kRate);
    const auto fromMemory = of::kit::decodeSample(
        {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()}, kRate);
    ASSERT_TRUE(fromFile && fromMemory);
    ASSERT_EQ(fromMemory->frameCount(), 777);
    EXPECT_TRUE(std::equal(fromFile->frames(), fromFile->frames() + 2 * 777, fromMemory->frames()));
    const std::string cut = bytes.substr(0, bytes.size() - 100);
    EXPECT_FALSE(of::kit::decodeSample({reinterpret_cast<const unsigned char*>(cut.data()), cut.size()}, kRate));
}

}  // namespace
