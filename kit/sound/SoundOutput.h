#pragma once
// Where the mixer's output goes: a device (PipeWireOutput, PortAudioOutput)
// or, with none, a thread that pulls the mixer at the same real-time pace
// (SilentSink).

namespace of::kit {

class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    // Main thread. The kind of output, for tests: "PipeWire", "PortAudio" or "silent".
    virtual const char* name() const = 0;
    // Main thread. Seconds from a mixed frame to the speaker, as the output reports it.
    virtual double latencySeconds() const = 0;
    // Main thread; never blocks. True once the output has stopped taking sound
    // for good (its device went away): the owner replaces it.
    virtual bool lost() const { return false; }
};

}  // namespace of::kit
