#include "Mixer.h"

#include <algorithm>
#include <cassert>

namespace of::kit {

namespace {
// Shared by every mixer of the process, so a Voice kept from before a restart
// of the sound system never matches a channel of the new mixer. Main thread only.
uint32_t lastGeneration = 0;

uint32_t nextGeneration() {
    if (++lastGeneration == 0) ++lastGeneration;
    return lastGeneration;
}
}  // namespace

Mixer::Mixer(int rate) : rate_(rate) { assert(rate > 0); }

// ---- main thread ----

void Mixer::publish(int channel, const Sample* sample, uint32_t generation, bool loop) {
    Wanted& wanted = wanted_[channel];
    const uint64_t seq = wanted.seq.load(std::memory_order_relaxed);
    wanted.seq.store(seq + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    wanted.sample.store(sample, std::memory_order_relaxed);
    wanted.generation.store(generation, std::memory_order_relaxed);
    wanted.loop.store(loop, std::memory_order_relaxed);
    wanted.seq.store(seq + 2, std::memory_order_release);
}

void Mixer::retire(int channel, std::shared_ptr<Sample> sample) {
    if (!sample) return;
    // The state about to be published is the first without this sample. One
    // entry per channel and sample, so a stalled output costs no memory however
    // many calls it misses.
    const uint64_t seq = wanted_[channel].seq.load(std::memory_order_relaxed) + 2;
    for (Retired& entry : retired_) {
        if (entry.channel == channel && entry.sample == sample) {
            entry.seq = seq;
            return;
        }
    }
    retired_.push_back({channel, seq, std::move(sample)});
}

void Mixer::collect() {
    std::erase_if(retired_, [this](const Retired& entry) {
        return appliedSeq_[entry.channel].load(std::memory_order_acquire) >= entry.seq;
    });
}

bool Mixer::busy(int channel) const {
    const Slot& slot = slots_[channel];
    if (slot.generation == 0) return false;
    if (appliedSeq_[channel].load(std::memory_order_acquire) < slot.playSeq) return true;
    return playingGeneration_[channel].load(std::memory_order_acquire) == slot.generation;
}

Voice Mixer::play(std::shared_ptr<Sample> sample, bool loop) {
    assert(sample);
    collect();
    for (int channel = 0; channel < kChannels; ++channel) {
        if (busy(channel)) continue;
        Slot& slot = slots_[channel];
        retire(channel, std::move(slot.sample));
        slot.sample = std::move(sample);
        slot.generation = nextGeneration();
        publish(channel, slot.sample.get(), slot.generation, loop);
        slot.playSeq = wanted_[channel].seq.load(std::memory_order_relaxed);
        return {channel, slot.generation};
    }
    return {};
}

void Mixer::stop(Voice voice) {
    if (voice.channel < 0 || voice.channel >= kChannels) return;
    Slot& slot = slots_[voice.channel];
    if (slot.generation != voice.generation) return;
    retire(voice.channel, std::move(slot.sample));
    slot.generation = 0;
    publish(voice.channel, nullptr, 0, false);
    collect();
}

void Mixer::setLoop(Voice voice, bool loop) {
    if (voice.channel < 0 || voice.channel >= kChannels) return;
    const Slot& slot = slots_[voice.channel];
    if (slot.generation != voice.generation) return;
    publish(voice.channel, slot.sample.get(), slot.generation, loop);
}

bool Mixer::isPlaying(Voice voice) const {
    if (voice.channel < 0 || voice.channel >= kChannels) return false;
    return slots_[voice.channel].generation == voice.generation && busy(voice.channel);
}

void Mixer::latestOutput(float* dest, int count) const {
    assert(count >= 0 && count <= kHistory / 2);
    for (;;) {
        const uint64_t end = historyWritten_.load(std::memory_order_acquire);
        for (int i = 0; i < count; ++i) {
            const int64_t index = static_cast<int64_t>(end) - count + i;
            dest[i] = index < 0 ? 0.0f : history_[index % kHistory].load(std::memory_order_acquire);
        }
        // The writer announces a block before it writes it (each slot's
        // release store carries the announcement); if none of the announced
        // blocks reached the oldest slot read, the copy is whole.
        const uint64_t writing = historyWriting_.load(std::memory_order_relaxed);
        if (writing + count <= end + kHistory) return;
    }
}

Mixer::ChannelState Mixer::channelState(int channel) const {
    ChannelState state;
    const Slot& slot = slots_[channel];
    state.playing = slot.generation != 0 && busy(channel);
    state.position = position_[channel].load(std::memory_order_acquire);
    if (slot.sample) state.sample = slot.sample->name();
    return state;
}

// ---- output thread ----

void Mixer::takeWanted() {
    for (int index = 0; index < kChannels; ++index) {
        Wanted& wanted = wanted_[index];
        const uint64_t seq = wanted.seq.load(std::memory_order_acquire);
        Playing& channel = playing_[index];
        if (seq == channel.seq || (seq & 1) != 0) continue;
        const Sample* sample = wanted.sample.load(std::memory_order_relaxed);
        const uint32_t generation = wanted.generation.load(std::memory_order_relaxed);
        const bool loop = wanted.loop.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (wanted.seq.load(std::memory_order_relaxed) != seq) continue;  // being rewritten: next time

        channel.seq = seq;
        if (!sample) {
            channel.sample = nullptr;
            playingGeneration_[index].store(0, std::memory_order_release);
        } else if (generation != channel.generation) {
            // A new playing starts from the beginning.
            channel = {sample, 0, generation, loop, seq};
            position_[index].store(0, std::memory_order_relaxed);
            playingGeneration_[index].store(generation, std::memory_order_release);
        } else {
            // The same playing: only its loop setting changes (a finished
            // one-shot stays finished).
            channel.loop = loop;
        }
        appliedSeq_[index].store(seq, std::memory_order_release);
    }
}

void Mixer::mixChannel(int index, float* out, int frames) {
    Playing& channel = playing_[index];
    const float* source = channel.sample->frames();
    const int64_t length = channel.sample->frameCount();
    int done = 0;
    while (done < frames) {
        if (channel.position >= length) {
            if (!channel.loop) break;
            channel.position = 0;
        }
        const int n = static_cast<int>(std::min<int64_t>(frames - done, length - channel.position));
        const float* in = source + channel.position * 2;
        float* mix = out + done * 2;
        for (int i = 0; i < n * 2; ++i) mix[i] += in[i];
        channel.position += n;
        done += n;
    }
    // A finished one-shot ends here, in the buffer that reached its end; its
    // position stays at the end, which tells it apart from a restart.
    if (!channel.loop && channel.position >= length) {
        channel.sample = nullptr;
        playingGeneration_[index].store(0, std::memory_order_release);
    }
    position_[index].store(channel.position, std::memory_order_release);
}

bool Mixer::render(float* out, int frames, Puller puller) {
    if (puller == Puller::Output) outputPulls_.fetch_add(1, std::memory_order_acq_rel);
    std::fill(out, out + frames * 2, 0.0f);
    if (rendering_.exchange(true, std::memory_order_acquire)) return false;

    takeWanted();
    for (int channel = 0; channel < kChannels; ++channel)
        if (playing_[channel].sample) mixChannel(channel, out, frames);

    const uint64_t start = historyWritten_.load(std::memory_order_relaxed);
    historyWriting_.store(start + frames, std::memory_order_relaxed);
    for (int i = 0; i < frames; ++i)
        history_[(start + i) % kHistory].store(out[2 * i], std::memory_order_release);
    historyWritten_.store(start + frames, std::memory_order_release);
    rendered_.fetch_add(frames, std::memory_order_acq_rel);
    rendering_.store(false, std::memory_order_release);
    return true;
}

}  // namespace of::kit
