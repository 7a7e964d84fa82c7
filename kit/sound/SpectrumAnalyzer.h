#pragma once
// Turns the latest output samples into spectrum bands: a Hann-windowed real
// transform of bins * 2 samples, bins = max(64, next power of two >= bands);
// each bin's magnitude m (1 for a full-scale sine centred on the bin) becomes
// 20 log10(1 + m); the bins are spread evenly over the bands, a bin that
// straddles two bands shared in proportion, and each band is the mean of its
// share, capped at 1.

#include <array>
#include <memory>
#include <vector>

namespace of::kit {

class SpectrumAnalyzer {
public:
    static constexpr int kMaxBands = 8192;
    static constexpr int kMinBins = 64;

    SpectrumAnalyzer();
    ~SpectrumAnalyzer();
    SpectrumAnalyzer(const SpectrumAnalyzer&) = delete;
    SpectrumAnalyzer& operator=(const SpectrumAnalyzer&) = delete;

    // The transform size for a band count in [1, kMaxBands]: that many bins, twice as many samples.
    static int binsFor(int bands);

    // samples: the latest binsFor(bands) * 2 samples, oldest first; writes
    // bands values to out. One thread at a time; allocates only the first
    // time a transform size is used.
    void analyze(const float* samples, int bands, float* out);

private:
    struct Plan;
    Plan& planFor(int bins);

    // One plan per power of two from kMinBins to kMaxBands.
    std::array<std::unique_ptr<Plan>, 8> plans_;
    std::vector<float> windowed_;
    std::vector<float> spectrum_;  // kiss_fft_cpx pairs
    std::vector<float> levels_;
};

}  // namespace of::kit
