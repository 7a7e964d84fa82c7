#pragma once
// The kit's sound system: one mixer, its output and the silent sink, started
// by the first ofSoundPlayer::load and ended by ofSoundShutdown. All of it is
// main thread only and never waits on an output; the mixer itself is shared
// with the output's thread (see Mixer).

#include "Mixer.h"

#include <cstdint>
#include <vector>

namespace of::kit::sound {

// Where the next start sends the sound.
enum class OutputMode {
    Device,  // the default device, or the silent sink when there is none
    Silent,  // the silent sink, without looking for a device
    Manual,  // the manual output, pulled only when pull() is called; no sink
    // The manual output with the silent sink in standby, as beside a device:
    // it stands in when pull() is not called for a while.
    ManualWithStandIn,
};

// Starts the sound system if it is not running. Blocks while the output
// opens, at most about a second: PipeWire when a daemon answers, else
// PortAudio's default device. Never fails: with no device the silent sink
// plays, and a PipeWire stream waits for the first daemon that answers.
void ensureStarted();
// The step that acts on what the outputs reported since the last one; the
// kit's sound calls that change something (load, play, stop, setLoop, and
// the spectrum read once per frame) take it first. One warning per stall of
// the output while the silent sink stands in; one warning per loss of its
// device, the silent sink playing the same mixer on; one notice when it takes
// sound again. Never waits on an output.
void update();
// The running mixer, or nullptr before the first start and after shutdown.
Mixer* mixer();
// Stops every channel, closes the output, releases the mixer, then closes
// the process's PipeWire client. Blocks until the output's and the sink's
// threads have ended, never on a daemon. Safe when never started; a later
// start works.
void shutdown();

// ---- for tests; queries change nothing ----

// Chooses the output of the next start (Device by default); in the manual
// modes the mixer runs at manualRate.
void setOutputMode(OutputMode mode, int manualRate = 48000);
// Shorthand: the next start (done here at once) runs the real mixer with the
// manual output and no sink.
void startForTests(int rate = 48000);
// Manual modes only: the manual output renders frames of the mixed output, as
// a device's thread would, and returns them, interleaved stereo; then releases
// the samples that the mixer no longer reads.
std::vector<float> pull(int frames);
// Manual modes only: the manual output loses its device, as when a daemon goes.
void loseManualOutput();
// "PipeWire", "PortAudio", "manual", "silent" when the sink plays for no
// output, or "" when not started.
const char* outputName();
// Whether the silent sink renders the mixer now (for no output or a stalled one).
bool standingIn();
double outputLatencySeconds();
// The mixer's rate, 0 when not started.
int sampleRate();
uint64_t framesRendered();
// How many channels are sounding now, and one channel's state.
int playingChannels();
Mixer::ChannelState channelState(int channel);

}  // namespace of::kit::sound
