// The spectrum bands: the analysis on given samples, and ofSoundGetSpectrum
// over the real mixer's output, pulled by hand.

#include "SoundTestSupport.h"
#include "SpectrumAnalyzer.h"
#include "ofSoundPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using of::kit::SpectrumAnalyzer;
using namespace soundtest;

namespace {

constexpr int kRate = 48000;

std::vector<float> mono(double frequency, double amplitude, int count) {
    std::vector<float> out(count);
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * frequency * i / kRate));
    return out;
}

// The centre frequency of a bin of a transform of bins * 2 samples.
double binFrequency(int bin, int bins) { return static_cast<double>(bin) * kRate / (2.0 * bins); }

struct ToneCase {
    int bands;
    int bin;
    double amplitude;
    int liftedBand;      // the band that holds most of the bin
    double liftedLevel;  // expected value there
    double tolerance;
};

class SpectrumTone : public testing::TestWithParam<ToneCase> {};

TEST_P(SpectrumTone, SineAtBinCentreLiftsItsBandAndLeavesDistantBandsAtZero) {
    const ToneCase c = GetParam();
    const int bins = SpectrumAnalyzer::binsFor(c.bands);
    const auto samples = mono(binFrequency(c.bin, bins), c.amplitude, bins * 2);
    std::vector<float> out(c.bands, -1.0f);
    SpectrumAnalyzer analyzer;
    analyzer.analyze(samples.data(), c.bands, out.data());

    EXPECT_NEAR(out[c.liftedBand], c.liftedLevel, c.tolerance);
    const double bandsPerBin = static_cast<double>(c.bands) / bins;
    for (int j = 0; j < c.bands; ++j) {
        // A Hann window leaks a centred sine into the neighbouring bins only.
        if (std::abs(j - c.liftedBand) > 2 + 2 * bandsPerBin) {
            EXPECT_LT(out[j], 1e-3f) << "band " << j;
        }
        EXPECT_GE(out[j], 0.0f);
        EXPECT_LE(out[j], 1.0f);
    }
}

// 20 log10(1 + m): amplitude 0.1 gives 0.828 in its bin, its neighbours (m / 2) 0.424.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpectrumTone,
    testing::Values(
        // one bin per band: the band is the bin
        ToneCase{64, 10, 0.1, 10, 20 * std::log10(1.1), 0.005},
        ToneCase{512, 100, 0.1, 100, 20 * std::log10(1.1), 0.005},
        // 64/56 bins per band: band 9 covers bins [10.29, 11.43), so it holds
        // 0.71 of bin 10 and 0.43 of bin 11, over a width of 1.143
        ToneCase{56, 10, 0.1, 9, (0.714 * 0.828 + 0.429 * 0.424) / (64.0 / 56), 0.01},
        // fewer bands than 64: 8 bins per band, band 2 holds bins 16..23
        ToneCase{8, 20, 0.1, 2, (0.828 + 2 * 0.424) / 8, 0.005}));

TEST(SpectrumAnalyzerTest, SilenceGivesZeros) {
    SpectrumAnalyzer analyzer;
    for (int bands : {1, 56, 64, 8192}) {
        std::vector<float> samples(SpectrumAnalyzer::binsFor(bands) * 2, 0.0f);
        std::vector<float> out(bands, -1.0f);
        analyzer.analyze(samples.data(), bands, out.data());
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; })) << bands;
    }
}

TEST(SpectrumAnalyzerTest, FullScaleSignalIsCappedAtOne) {
    SpectrumAnalyzer analyzer;
    const auto sine = mono(binFrequency(10, 64), 1.0, 128);
    std::vector<float> out(64);
    analyzer.analyze(sine.data(), 64, out.data());
    EXPECT_EQ(out[10], 1.0f);  // 20 log10(2) = 6.02 before the cap

    // A full-scale square wave fills many bins beyond 1.
    std::vector<float> square(128);
    for (int i = 0; i < 128; ++i) square[i] = (i / 8) % 2 ? 1.0f : -1.0f;
    analyzer.analyze(square.data(), 56, out.data());
    EXPECT_EQ(*std::max_element(out.begin(), out.begin() + 56), 1.0f);
    EXPECT_GE(*std::min_element(out.begin(), out.begin() + 56), 0.0f);
}

TEST(SpectrumAnalyzerTest, BinsArePowersOfTwoAndAtLeast64) {
    const std::pair<int, int> cases[] = {{1, 64}, {56, 64}, {64, 64}, {65, 128}, {1000, 1024}, {8192, 8192}};
    for (auto [bands, bins] : cases) EXPECT_EQ(SpectrumAnalyzer::binsFor(bands), bins) << bands;
}

// ---- through the mixer ----

class MixerSpectrum : public testing::Test {
protected:
    void SetUp() override { of::kit::sound::startForTests(kRate); }
    void TearDown() override { ofSoundShutdown(); }

    // Plays a looping sample of the given frames, then pulls a few buffers.
    void playLooping(std::vector<float> frames) {
        auto sample = std::make_shared<of::kit::Sample>("tone", kRate, std::move(frames));
        of::kit::sound::mixer()->play(sample, true);
        for (int i = 0; i < 8; ++i) of::kit::sound::pull(256);
    }
};

TEST_F(MixerSpectrum, SilentOutputGivesZeros) {
    const float* bands = ofSoundGetSpectrum(56);
    EXPECT_TRUE(std::all_of(bands, bands + 8192, [](float v) { return v == 0.0f; }));
    of::kit::sound::pull(1024);
    bands = ofSoundGetSpectrum(56);
    EXPECT_TRUE(std::all_of(bands, bands + 8192, [](float v) { return v == 0.0f; }));
}

TEST_F(MixerSpectrum, SineThroughTheMixerLiftsItsBand) {
    // 3750 Hz is the centre of bin 10 of 64 at 48 kHz; 128 frames is a whole number of its periods.
    playLooping(stereoSine(binFrequency(10, 64), 0.1, 128, kRate));
    const float* bands = ofSoundGetSpectrum(64);
    EXPECT_NEAR(bands[10], 20 * std::log10(1.1), 0.005);
    EXPECT_LT(bands[20], 1e-3f);
    EXPECT_LT(bands[2], 1e-3f);
}

TEST_F(MixerSpectrum, SameArrayEveryCallAndZeroedPastTheBandCount) {
    // White-ish noise fills every band.
    std::vector<float> noise(2 * 4096);
    uint32_t x = 1;
    for (auto& v : noise) {
        x = x * 1664525u + 1013904223u;
        v = static_cast<float>(x >> 8) / (1 << 24) - 0.5f;
    }
    playLooping(noise);
    for (int i = 0; i < 16; ++i) of::kit::sound::pull(256);
    const float* wide = ofSoundGetSpectrum(4096);
    EXPECT_GT(std::count_if(wide, wide + 4096, [](float v) { return v > 0.0f; }), 4000);
    const float* narrow = ofSoundGetSpectrum(56);
    EXPECT_EQ(narrow, wide);
    EXPECT_GT(std::count_if(narrow, narrow + 56, [](float v) { return v > 0.0f; }), 50);
    EXPECT_TRUE(std::all_of(narrow + 56, narrow + 8192, [](float v) { return v == 0.0f; }));
}

TEST_F(MixerSpectrum, BandCountsOutsideTheLimitsAreClampedWithOneWarning) {
    const struct {
        int asked;
        int used;
    } cases[] = {{0, 1}, {-5, 1}, {9000, 8192}};
    for (auto c : cases) {
        float* bands = nullptr;
        const Console console = captureConsole([&] { bands = ofSoundGetSpectrum(c.asked); });
        EXPECT_EQ(console.out, "[warning] ofSoundPlayer: ofSoundGetSpectrum(): band count " +
                                   std::to_string(c.asked) + " out of range 1 to 8192, clamped\n");
        EXPECT_EQ(console.err, "");
        EXPECT_EQ(bands, ofSoundGetSpectrum(56));
    }
    EXPECT_EQ(captureConsole([] { ofSoundGetSpectrum(8192); }).out, "");
}

}  // namespace
