#pragma once
// The kit's mixer: a fixed set of channels, each playing one Sample at volume
// 1 and centre pan, mixed into interleaved stereo float.
//
// Two sides. The main thread owns the channel bookkeeping and the samples;
// for each channel it publishes the state it wants (which sample, which
// playing of it, whether it loops) and returns at once, whatever the output
// does: a later call overwrites an earlier one that the output has not seen
// yet, so the latest play, stop and loop setting win (a play followed by a
// stop leaves the channel stopped). The output thread picks up every changed
// channel at the start of each render and publishes what it did through
// atomics: each channel's applied state, playing generation and position. A
// sample that a channel stops using is kept alive by the main side until the
// output has applied a state without it, and is then released on the main
// thread, so the output thread never frees.
//
// Whoever renders (the device's thread, or the silent sink standing in for
// it) goes through render(), which never lets two threads mix at once.

#include "Sample.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace of::kit {

// One playing of a sample on a channel; the generation tells a later playing
// on the same channel apart.
struct Voice {
    int channel = -1;
    uint32_t generation = 0;
};

class Mixer {
public:
    static constexpr int kChannels = 32;
    // Channel 0 of the output kept for the spectrum: twice the largest transform.
    static constexpr int kHistory = 32768;

    // Who calls render: the output that the mixer was started with, or the
    // silent sink standing in for it. Only the output's calls count as its pulls.
    enum class Puller : uint8_t { Output, StandIn };

    explicit Mixer(int rate);
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    int rate() const { return rate_; }

    // ---- main thread; never block, never wait on the output ----

    // Starts the sample from its beginning on a free channel. An invalid Voice
    // when every channel is busy.
    Voice play(std::shared_ptr<Sample> sample, bool loop);
    void stop(Voice voice);
    void setLoop(Voice voice, bool loop);
    bool isPlaying(Voice voice) const;
    // Releases the samples that the output thread no longer reads.
    void collect();
    // Copies the latest count (at most kHistory / 2) samples of channel 0 of
    // the output, oldest first; zeros before anything was mixed. Never makes
    // the output thread wait.
    void latestOutput(float* dest, int count) const;

    // ---- output thread, or the stand-in's ----
    // No allocation, no lock, no system call. When the other puller is inside
    // render at this moment, writes silence instead and returns false.
    bool render(float* out, int frames, Puller puller = Puller::Output);

    // ---- any thread ----
    // How many times the output has called render: the sign that it runs.
    uint64_t outputPulls() const { return outputPulls_.load(std::memory_order_acquire); }
    uint64_t framesRendered() const { return rendered_.load(std::memory_order_acquire); }

    // ---- inspection for tests; main thread ----
    struct ChannelState {
        bool playing = false;
        int64_t position = 0;  // frames from the sample's start
        std::string sample;    // the sample's name
    };
    ChannelState channelState(int channel) const;

private:
    // What the main thread wants of a channel, published like a sequence
    // lock: seq is odd while the main thread writes, and the output takes the
    // fields only when it reads the same even seq before and after them (else
    // it keeps what it had and looks again at the next render).
    struct Wanted {
        std::atomic<uint64_t> seq{0};
        std::atomic<const Sample*> sample{nullptr};
        std::atomic<uint32_t> generation{0};
        std::atomic<bool> loop{false};
    };
    // Output thread's view of a channel.
    struct Playing {
        const Sample* sample = nullptr;
        int64_t position = 0;
        uint32_t generation = 0;
        bool loop = false;
        uint64_t seq = 0;  // the Wanted::seq it was taken from
    };
    // Main thread's view of a channel.
    struct Slot {
        std::shared_ptr<Sample> sample;
        uint32_t generation = 0;  // 0: not claimed by a player
        uint64_t playSeq = 0;     // the seq that started this generation
    };
    // A sample that a channel dropped at seq, kept until the output has applied it.
    struct Retired {
        int channel;
        uint64_t seq;
        std::shared_ptr<Sample> sample;
    };

    void publish(int channel, const Sample* sample, uint32_t generation, bool loop);
    void retire(int channel, std::shared_ptr<Sample> sample);
    bool busy(int channel) const;
    void takeWanted();
    void mixChannel(int channel, float* out, int frames);

    const int rate_;

    // main thread
    std::array<Slot, kChannels> slots_;
    std::vector<Retired> retired_;  // at most one entry per channel and sample

    // shared: written by the main thread, read by the output
    std::array<Wanted, kChannels> wanted_;
    // shared: written by the output, read by the main thread
    std::array<std::atomic<uint64_t>, kChannels> appliedSeq_{};
    std::array<std::atomic<uint32_t>, kChannels> playingGeneration_{};
    std::array<std::atomic<int64_t>, kChannels> position_{};
    std::atomic<uint64_t> rendered_{0};
    std::atomic<uint64_t> outputPulls_{0};
    std::atomic<uint64_t> historyWriting_{0};
    std::atomic<uint64_t> historyWritten_{0};
    std::array<std::atomic<float>, kHistory> history_{};
    // shared between the two pullers: true while one of them is inside render
    std::atomic<bool> rendering_{false};

    // whichever thread is inside render (one at a time, see rendering_)
    std::array<Playing, kChannels> playing_;
};

}  // namespace of::kit
