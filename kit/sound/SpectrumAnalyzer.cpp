/*
 * Turns the mixer's latest samples into band levels: analyze picks the transform size with binsFor
 * and takes that size's Plan from a cache filled on first use. It windows the samples into
 * windowed_, runs kiss_fftr into spectrum_, turns each bin's magnitude into levels_, then averages
 * levels_ over the bands. The work buffers are sized for kMaxBands up front, so only building a
 * Plan allocates.
 */
#include "SpectrumAnalyzer.h"

#include "ofMath.h"

#include <kiss_fftr.h>

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <numbers>

namespace of::kit {

struct SpectrumAnalyzer::Plan {
    explicit Plan(int size) : config(kiss_fftr_alloc(size, 0, nullptr, nullptr)), window(size) {
        // Periodic Hann: a sine centred on a bin then keeps exactly a quarter of size.
        for (int i = 0; i < size; ++i)
            window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / size));
    }
    ~Plan() { kiss_fftr_free(config); }
    Plan(const Plan&) = delete;
    Plan& operator=(const Plan&) = delete;

    kiss_fftr_cfg config;
    std::vector<float> window;
};

SpectrumAnalyzer::SpectrumAnalyzer()
    : windowed_(2 * kMaxBands), spectrum_(2 * (kMaxBands + 1)), levels_(kMaxBands) {
    // spectrum_ holds floats but is read as kiss_fft_cpx, so each complex value must be exactly
    // two floats.
    static_assert(sizeof(kiss_fft_cpx) == 2 * sizeof(float));
}

SpectrumAnalyzer::~SpectrumAnalyzer() = default;

int SpectrumAnalyzer::binsFor(int bands) { return std::max(kMinBins, ofNextPow2(bands)); }

SpectrumAnalyzer::Plan& SpectrumAnalyzer::planFor(int bins) {
    const int index = std::countr_zero(static_cast<unsigned>(bins)) - std::countr_zero(unsigned{kMinBins});
    assert(index >= 0 && index < static_cast<int>(plans_.size()));
    if (!plans_[index]) plans_[index] = std::make_unique<Plan>(bins * 2);
    return *plans_[index];
}

void SpectrumAnalyzer::analyze(const float* samples, int bands, float* out) {
    assert(bands >= 1 && bands <= kMaxBands);
    const int bins = binsFor(bands);
    const int size = bins * 2;
    Plan& plan = planFor(bins);
    for (int i = 0; i < size; ++i) windowed_[i] = samples[i] * plan.window[i];
    auto* spectrum = reinterpret_cast<kiss_fft_cpx*>(spectrum_.data());
    kiss_fftr(plan.config, windowed_.data(), spectrum);

    // A full-scale sine centred on a bin reaches size / 4 after the window, so this scale makes
    // its m 1 and its level 20 log10 2, about 6, which the band cap then holds to 1.
    const float scale = 4.0f / static_cast<float>(size);
    for (int b = 0; b < bins; ++b) {
        const float m = std::hypot(spectrum[b].r, spectrum[b].i) * scale;
        levels_[b] = 20.0f * std::log10(1.0f + m);
    }

    // Band j covers bins [j * width, (j + 1) * width); width >= 1.
    const double width = static_cast<double>(bins) / bands;
    // With 64 bins and 56 bands, width is about 1.143: band 1 takes 0.857 of bin 1 and 0.286 of
    // bin 2, and that sum is divided by 1.143.
    for (int j = 0; j < bands; ++j) {
        const double low = j * width;
        const double high = (j + 1) * width;
        double sum = 0.0;
        for (int b = static_cast<int>(low); b < bins && b < high; ++b) {
            const double share = std::min<double>(b + 1, high) - std::max<double>(b, low);
            sum += share * levels_[b];
        }
        out[j] = static_cast<float>(std::min(1.0, sum / width));
    }
}

}  // namespace of::kit
