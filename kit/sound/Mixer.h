#pragma once
// The kit's mixer: a fixed set of channels, each playing one Sample at volume
// 1 and centre pan, mixed into interleaved stereo float.
//
// Two sides. The main thread owns the channel bookkeeping and the samples;
// it sends Play, Stop and SetLoop commands through a lock-free queue, so the
// commands of one frame reach the output thread whole and in order (a play
// followed by a stop leaves the channel stopped). The output thread applies
// them at the start of each render and publishes what it did through atomics:
// the count of commands applied, each channel's playing generation and its
// position. A sample that a channel stops using is kept alive by the main
// side until the output thread has applied the command that dropped it, and
// is then released on the main thread, so the output thread never frees.

#include "CommandQueue.h"
#include "Sample.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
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

    explicit Mixer(int rate);
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    int rate() const { return rate_; }

    // ---- main thread; never block (a full queue waits for the output thread) ----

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

    // Set by the owner: true while the mixer is pulled by hand on the main
    // thread, where a full queue is drained in place instead of waited on.
    void setPulledOnMainThread(bool manual) { manual_ = manual; }

    // ---- output thread (or the main thread when pulled by hand) ----
    // No allocation, no lock, no system call.
    void render(float* out, int frames);

    // ---- inspection for tests; main thread ----
    struct ChannelState {
        bool playing = false;
        int64_t position = 0;  // frames from the sample's start
        std::string sample;    // the sample's name
    };
    ChannelState channelState(int channel) const;
    uint64_t framesRendered() const { return rendered_.load(std::memory_order_acquire); }

private:
    enum class Op : uint8_t { Play, Stop, SetLoop };
    struct Command {
        Op op;
        bool loop;
        int channel;
        uint32_t generation;
        const Sample* sample;
    };
    // Output thread's view of a channel.
    struct Playing {
        const Sample* sample = nullptr;
        int64_t position = 0;
        uint32_t generation = 0;
        bool loop = false;
    };
    // Main thread's view of a channel.
    struct Slot {
        std::shared_ptr<Sample> sample;
        uint32_t generation = 0;  // 0: not claimed by a player
        uint64_t playSeq = 0;     // the sequence number of its Play command
    };

    void submit(const Command& command);
    void retire(std::shared_ptr<Sample> sample);
    bool busy(int channel) const;
    void applyCommands();
    void mixChannel(int channel, float* out, int frames);

    const int rate_;
    bool manual_ = false;

    // main thread
    std::array<Slot, kChannels> slots_;
    std::vector<std::pair<uint64_t, std::shared_ptr<Sample>>> retired_;
    uint64_t submitted_ = 0;

    // shared
    CommandQueue<Command, 1024> queue_;
    std::atomic<uint64_t> applied_{0};
    std::array<std::atomic<uint32_t>, kChannels> playingGeneration_{};
    std::array<std::atomic<int64_t>, kChannels> position_{};
    std::atomic<uint64_t> rendered_{0};
    std::atomic<uint64_t> historyWriting_{0};
    std::atomic<uint64_t> historyWritten_{0};
    std::array<std::atomic<float>, kHistory> history_{};

    // output thread
    std::array<Playing, kChannels> playing_;
    uint64_t appliedLocal_ = 0;
};

}  // namespace of::kit
