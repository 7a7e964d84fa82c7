#pragma once
// A back end that takes the mixer's sound to a device: PipeWire, PortAudio,
// or the manual twin of the tests. The sound system opens it, makes a mixer
// at its rate and starts it; from then on the output's own thread pulls the
// mixer (Mixer::render with Puller::Output) until the output is destroyed.
// Where no output plays, or while one stalls, the silent sink stands in.

#include <cstdint>

namespace of::kit {

class Mixer;

class SoundOutput {
public:
    // Main thread. Lets go of the mixer: after it returns the output's thread
    // no longer renders. Never waits on a daemon or device that does not answer.
    virtual ~SoundOutput() = default;

    // Main thread. The kind of output, for tests: "PipeWire", "PortAudio" or "manual".
    virtual const char* name() const = 0;
    // Main thread, once. Looks for the device; may block while it answers, at
    // most about a second. False, with nothing printed, when there is none.
    virtual bool open() = 0;
    // Main thread, after a successful open; fixed from then on. The rate the
    // mixer must run at.
    virtual int rate() const = 0;
    // Main thread, once, after open. Starts pulling the mixer, which must
    // outlive the output. False when the device refuses.
    virtual bool start(Mixer& mixer) = 0;
    // Any thread; never blocks. True while the output takes no sound because
    // its device or daemon went away (or, for PipeWire, none has answered
    // yet). PipeWire's comes back by itself when a daemon answers again.
    virtual bool lost() const { return false; }
    // Any thread; never blocks. How many times the output has lost its device
    // so far, so that a loss is told even when it is over by the next look.
    virtual uint64_t losses() const { return 0; }
    // Main thread. Seconds from a mixed frame to the speaker, as the output reports it.
    virtual double latencySeconds() const = 0;
};

}  // namespace of::kit
