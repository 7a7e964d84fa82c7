#pragma once
// The output when there is no device: a thread that renders the mixer one
// buffer at a time on the real-time clock and drops the sound, so positions,
// looping and the spectrum go on as with a device.

#include "SoundOutput.h"

#include <atomic>
#include <thread>
#include <vector>

namespace of::kit {

class Mixer;

class SilentSink : public SoundOutput {
public:
    // Main thread. Starts the sink's thread at once.
    SilentSink(Mixer& mixer, int framesPerBuffer);
    // Main thread; blocks until the sink's thread has ended (at most one buffer).
    ~SilentSink() override;
    SilentSink(const SilentSink&) = delete;
    SilentSink& operator=(const SilentSink&) = delete;

    const char* name() const override { return "silent"; }
    double latencySeconds() const override;

private:
    void run();

    Mixer& mixer_;
    const int frames_;
    std::vector<float> buffer_;
    std::atomic<bool> running_{true};
    std::thread thread_;
};

}  // namespace of::kit
