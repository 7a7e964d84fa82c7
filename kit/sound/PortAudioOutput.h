#pragma once
// The default output device through PortAudio: stereo float at the device's
// low latency and PortAudio's buffer size (BufferSize.h); PortAudio's callback
// thread renders the mixer.

#include "SoundOutput.h"

typedef void PaStream;

namespace of::kit {

class PortAudioOutput : public SoundOutput {
public:
    PortAudioOutput() = default;
    // Main thread. Stops and closes the stream (blocks until the callback has
    // returned), then terminates PortAudio when open had initialized it.
    ~PortAudioOutput() override;
    PortAudioOutput(const PortAudioOutput&) = delete;
    PortAudioOutput& operator=(const PortAudioOutput&) = delete;

    const char* name() const override { return "PortAudio"; }
    // Blocks while PortAudio probes the host, with ALSA's and JACK's console
    // messages silenced. False (and PortAudio terminated again) when there is
    // no default output device.
    bool open() override;
    // The device's default rate, or 44100 when it gives none.
    int rate() const override { return rate_; }
    // Blocks while the stream opens. False when it cannot be opened or started.
    bool start(Mixer& mixer) override;
    double latencySeconds() const override { return latency_; }

private:
    // All main thread; PortAudio's callback sees only the mixer.
    bool initialized_ = false;
    int device_ = -1;
    int rate_ = 44100;
    double lowLatency_ = 0.0;
    double latency_ = 0.0;
    PaStream* stream_ = nullptr;
};

}  // namespace of::kit
