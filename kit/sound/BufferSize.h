#pragma once
// How many frames each way out of the mixer asks for at a time: about 5 ms,
// 256 frames at 48 kHz, each back end with its own rounding. The one place
// where these rules live.

namespace of::kit {

enum class OutputKind { PortAudio, PipeWire, Silent };

// Any thread. Frames per buffer of that output at the rate (frames per second).
//   PortAudio: the 5 ms share rounded up to a power of two (256 at 44.1 and 48 kHz).
//   PipeWire:  the exact share of 256/48000, which is also what it asks the graph
//              for as its latency (235 at 44.1 kHz, 256 at 48 kHz).
//   Silent:    as PortAudio, so the spectrum moves as it does with a device.
constexpr int framesPerBuffer(OutputKind kind, int rate) {
    const int share = rate * 256 / 48000;
    if (kind == OutputKind::PipeWire) return share > 1 ? share : 1;
    int power = 1;
    while (power < share) power <<= 1;
    return power;
}

}  // namespace of::kit
