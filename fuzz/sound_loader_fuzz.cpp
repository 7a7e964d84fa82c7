// Feeds arbitrary bytes to the sound loader, then plays whatever it accepts
// through a mixer and the spectrum, checking what each stage promises.

#include "Mixer.h"
#include "Sample.h"
#include "SpectrumAnalyzer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

namespace {

constexpr int kRate = 48000;
// Enough to reach the end of a short sample and wrap a loop, yet keep each input fast.
constexpr int64_t kMaxPulled = 1 << 13;

void check(bool ok) {
    if (!ok) __builtin_trap();
}

bool same(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0 || a == b; }

// Renders frames in blocks of the given size, appending to out.
void pull(of::kit::Mixer& mixer, int64_t frames, int block, std::vector<float>& out) {
    const size_t start = out.size();
    out.resize(start + static_cast<size_t>(frames) * 2);
    for (int64_t done = 0; done < frames;) {
        const int n = static_cast<int>(std::min<int64_t>(block, frames - done));
        mixer.render(out.data() + start + done * 2, n);
        done += n;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto sample = of::kit::decodeSample(std::span<const unsigned char>(data, size), kRate, "fuzz");
    if (!sample) return 0;
    check(sample->rate() == kRate);
    check(sample->frameCount() > 0);
    check(static_cast<uint64_t>(sample->frameCount()) * 2 * sizeof(float) <= of::kit::kMaxDecodedBytes);

    const int64_t length = sample->frameCount();
    const float* frames = sample->frames();
    // Odd block sizes move the buffer edges around the sample's end.
    const int block = 1 + static_cast<int>(size % 1021);

    auto mixer = std::make_unique<of::kit::Mixer>(kRate);

    // One-shot: the output is the sample itself, then silence.
    const int64_t once = std::min(length, kMaxPulled);
    std::vector<float> out;
    const of::kit::Voice shot = mixer->play(sample, false);
    check(shot.channel >= 0);
    pull(*mixer, once + (length <= kMaxPulled ? block : 0), block, out);
    for (int64_t i = 0; i < once * 2; ++i) check(same(out[i] + 0.0f, frames[i] + 0.0f));
    for (size_t i = static_cast<size_t>(once) * 2; i < out.size(); ++i) check(out[i] == 0.0f);
    if (length <= kMaxPulled) check(!mixer->isPlaying(shot));
    mixer->stop(shot);

    // Looping: wraps to the first frame without a gap.
    const of::kit::Voice loop = mixer->play(sample, true);
    check(loop.channel >= 0);
    out.clear();
    const int64_t looped = std::min<int64_t>(length * 2 + 7, kMaxPulled);
    pull(*mixer, looped, block, out);
    for (int64_t i = 0; i < looped; ++i) {
        const int64_t at = i % length;
        check(same(out[2 * i] + 0.0f, frames[2 * at] + 0.0f));
        check(same(out[2 * i + 1] + 0.0f, frames[2 * at + 1] + 0.0f));
    }
    check(mixer->isPlaying(loop));
    mixer->setLoop(loop, false);
    mixer->stop(loop);
    out.clear();
    pull(*mixer, block, block, out);
    check(!mixer->isPlaying(loop));
    for (float v : out) check(v == 0.0f);
    mixer->collect();

    // The spectrum of the history: every band in [0, 1], whatever the samples held.
    static of::kit::SpectrumAnalyzer analyzer;
    static std::vector<float> latest(of::kit::Mixer::kHistory / 2);
    static std::vector<float> bands(of::kit::SpectrumAnalyzer::kMaxBands);
    const int bandCount = 1 + static_cast<int>((size * 31) % of::kit::SpectrumAnalyzer::kMaxBands);
    const int needed = of::kit::SpectrumAnalyzer::binsFor(bandCount) * 2;
    mixer->latestOutput(latest.data(), needed);
    analyzer.analyze(latest.data(), bandCount, bands.data());
    for (int j = 0; j < bandCount; ++j) check(bands[j] >= 0.0f && bands[j] <= 1.0f);
    return 0;
}
