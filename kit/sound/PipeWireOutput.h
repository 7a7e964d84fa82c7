#pragma once
// The default output through PipeWire itself: a playback stream of stereo
// float on the process's one PipeWire client (kit/pipewire), asking the graph
// for PipeWire's buffer size (BufferSize.h), whose process callback
// (PipeWire's real-time data thread) renders the mixer straight into the
// stream's buffer. When the daemon goes away the stream goes with it and
// lost() says so; when a daemon answers again the client says so and a new
// stream plays the same mixer on, at the same rate.

#include "SoundOutput.h"

#include <memory>

namespace of::kit {

class PipeWireOutput : public SoundOutput {
public:
    // Main thread. rate: the mixer's, when one runs already; 0 takes the
    // graph's at open.
    explicit PipeWireOutput(int rate = 0);
    // Main thread. Destroys the stream; blocks until the data thread has left
    // the mixer. Never waits on the daemon, so it ends as quickly with a dead
    // or hung one.
    ~PipeWireOutput() override;
    PipeWireOutput(const PipeWireOutput&) = delete;
    PipeWireOutput& operator=(const PipeWireOutput&) = delete;

    const char* name() const override { return "PipeWire"; }
    // Waits for the shared client's first answer, at most about a second.
    // False, and nothing printed, when no daemon answers.
    bool open() override;
    // Fixed from open on (48000 when the daemon gave none).
    int rate() const override { return rate_; }
    // Never waits on the daemon: the stream is made at once when a daemon
    // answers, else as soon as one does. False when PipeWire cannot make it.
    bool start(Mixer& mixer) override;
    // True while there is no stream taking sound: its daemon went away, or
    // none has answered yet.
    bool lost() const override;
    uint64_t losses() const override;
    double latencySeconds() const override;

private:
    struct Impl;
    // Fixed before the client's threads see the output.
    int rate_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace of::kit
