#pragma once
// The default output through PipeWire itself: a playback stream of stereo
// float at the graph's rate and a quantum of about 5 ms, whose process
// callback (PipeWire's real-time data thread) renders the mixer straight into
// the stream's buffer. Unlike ALSA's PipeWire device under PortAudio, it
// notices when the daemon goes away, says so through lost(), and always shuts
// down.

#include "SoundOutput.h"

#include <memory>

namespace of::kit {

class Mixer;

class PipeWireOutput : public SoundOutput {
public:
    // Main thread; blocks until the daemon answers, at most about a second.
    // nullptr, and nothing printed, when no daemon answers.
    static std::unique_ptr<PipeWireOutput> connect();

    // Main thread. Stops PipeWire's threads and destroys the stream; blocks
    // until the data thread has left the mixer. Never waits on the daemon, so
    // it ends as quickly with a dead one.
    ~PipeWireOutput() override;
    PipeWireOutput(const PipeWireOutput&) = delete;
    PipeWireOutput& operator=(const PipeWireOutput&) = delete;

    // Main thread. The graph's rate (48000 when the daemon gives none).
    int rate() const;
    // Main thread; blocks until the daemon has taken the stream, at most about
    // a second. False when it refuses it.
    bool start(Mixer& mixer);

    const char* name() const override { return "PipeWire"; }
    double latencySeconds() const override;
    bool lost() const override;

    // The quantum asked of the graph at a rate: 256 frames at 48 kHz.
    static int framesPerQuantum(int rate);

private:
    struct Impl;
    explicit PipeWireOutput(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace of::kit
