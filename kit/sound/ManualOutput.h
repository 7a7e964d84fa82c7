#pragma once
// The tests' twin of a device: an output with no thread of its own, whose
// pull() renders the mixer on the caller's thread, as a device's thread would.
// A test that stops calling pull() is a device that stalls.

#include "Mixer.h"
#include "SoundOutput.h"

#include <algorithm>
#include <atomic>

namespace of::kit {

class ManualOutput : public SoundOutput {
public:
    explicit ManualOutput(int rate) : rate_(rate) {}

    const char* name() const override { return "manual"; }
    bool open() override { return true; }
    int rate() const override { return rate_; }
    bool start(Mixer& mixer) override {
        mixer_.store(&mixer, std::memory_order_release);
        return true;
    }
    double latencySeconds() const override { return 0.0; }
    bool lost() const override { return lost_.load(std::memory_order_acquire); }
    uint64_t losses() const override { return lost() ? 1 : 0; }

    // Any thread. The device goes away for good, as a daemon's does.
    void lose() { lost_.store(true, std::memory_order_release); }

    // The caller's thread stands for the device's (one thread at a time).
    // Renders frames of interleaved stereo into out; silence before start.
    void pull(float* out, int frames) {
        if (Mixer* mixer = mixer_.load(std::memory_order_acquire)) mixer->render(out, frames);
        else std::fill(out, out + frames * 2, 0.0f);
    }

private:
    const int rate_;
    // Set by start on the main thread; read by whichever thread pulls.
    std::atomic<Mixer*> mixer_{nullptr};
    // Set by any thread, read by any.
    std::atomic<bool> lost_{false};
};

}  // namespace of::kit
