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
    PipeWireOutput();
    // Main thread. Stops PipeWire's threads and destroys the stream; blocks
    // until the data thread has left the mixer. Never waits on the daemon, so
    // it ends as quickly with a dead one.
    ~PipeWireOutput() override;
    PipeWireOutput(const PipeWireOutput&) = delete;
    PipeWireOutput& operator=(const PipeWireOutput&) = delete;

    const char* name() const override { return "PipeWire"; }
    // Blocks until the daemon answers, at most about a second. False, and
    // nothing printed, when no daemon answers.
    bool open() override;
    // The graph's rate as the daemon gave it at open (48000 when it gave none).
    int rate() const override { return rate_; }
    // Blocks until the daemon has taken the stream, at most about a second.
    // False when it refuses it.
    bool start(Mixer& mixer) override;
    bool lost() const override;
    double latencySeconds() const override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    // Main thread only; fixed by open.
    int rate_ = 48000;
};

}  // namespace of::kit
