#pragma once
// The default output device through PortAudio: stereo float at the device's
// low latency and a power-of-two buffer; PortAudio's callback thread renders
// the mixer.

#include "SoundOutput.h"

#include <memory>

typedef void PaStream;

namespace of::kit {

class Mixer;

class PortAudioOutput : public SoundOutput {
public:
    // Main thread; blocks while PortAudio probes the host. Initializes
    // PortAudio with ALSA's and JACK's console messages silenced; nullptr (and
    // PortAudio terminated again) when there is no default output device.
    static std::unique_ptr<PortAudioOutput> openDefault();

    // Main thread. Stops and closes the stream (blocks until the callback has
    // returned), then terminates PortAudio.
    ~PortAudioOutput() override;

    // Main thread. The device's default rate, or 44100 when it gives none.
    int rate() const { return rate_; }
    // Main thread; blocks while the stream opens. False when it cannot be
    // opened or started.
    bool start(Mixer& mixer);

    const char* name() const override { return "PortAudio"; }
    double latencySeconds() const override { return latency_; }

    // The frames per buffer at a rate: about 5 ms, a power of two (256 at 44.1 and 48 kHz).
    static int framesPerBuffer(int rate);

private:
    PortAudioOutput(int device, int rate, double lowLatency);

    int device_;
    int rate_;
    double lowLatency_;
    double latency_ = 0.0;
    PaStream* stream_ = nullptr;
};

}  // namespace of::kit
