#pragma once
// The kit's sound system: one mixer and its output, started by the first
// ofSoundPlayer::load and ended by ofSoundShutdown. All of it is main thread
// only; the mixer itself is shared with the output thread (see Mixer).

#include "Mixer.h"

#include <cstdint>
#include <vector>

namespace of::kit::sound {

// Where the next start sends the sound.
enum class OutputMode {
    Device,  // the default device, or the silent sink when there is none
    Silent,  // the silent sink, without looking for a device
    Manual,  // no output thread: the mixer runs only when pull() is called
};

// Starts the sound system if it is not running. Blocks while the output
// opens: PipeWire when a daemon answers, else PortAudio's default device.
// Never fails: with no device the silent sink takes over.
void ensureStarted();
// The running mixer, or nullptr before the first start and after shutdown.
// When the output has lost its device (the PipeWire daemon went away), this
// and every call below first hand the mixer to the silent sink, with one warning.
Mixer* mixer();
// Stops every channel, closes the output and releases the mixer. Blocks until
// the output thread has ended. Safe when never started; a later start works.
void shutdown();

// ---- for tests ----

// Chooses the output of the next start (Device by default); in Manual mode
// the mixer runs at manualRate.
void setOutputMode(OutputMode mode, int manualRate = 48000);
// Shorthand: the next start (done here at once) runs the real mixer with no output.
void startForTests(int rate = 48000);
// Manual mode only: renders frames of the mixed output and returns them,
// interleaved stereo.
std::vector<float> pull(int frames);
// "PipeWire", "PortAudio", "silent", "manual", or "" when not started.
const char* outputName();
double outputLatencySeconds();
// The mixer's rate, 0 when not started.
int sampleRate();
uint64_t framesRendered();
// How many channels are sounding now, and one channel's state.
int playingChannels();
Mixer::ChannelState channelState(int channel);

}  // namespace of::kit::sound
