#include "Mixer.h"

#include <algorithm>
#include <cassert>
#include <thread>

namespace of::kit {

namespace {
// Shared by every mixer of the process, so a Voice kept from before a restart
// of the sound system never matches a channel of the new mixer.
uint32_t lastGeneration = 0;

uint32_t nextGeneration() {
    if (++lastGeneration == 0) ++lastGeneration;
    return lastGeneration;
}
}  // namespace

Mixer::Mixer(int rate) : rate_(rate) { assert(rate > 0); }

// ---- main thread ----

void Mixer::submit(const Command& command) {
    while (!queue_.push(command)) {
        if (manual_) {
            applyCommands();
        } else {
            // Only after a thousand unapplied commands: the output thread
            // empties the queue at its next buffer, a few milliseconds away.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ++submitted_;
}

void Mixer::retire(std::shared_ptr<Sample> sample) {
    // The command about to be submitted is the one that drops this sample.
    if (sample) retired_.emplace_back(submitted_ + 1, std::move(sample));
}

void Mixer::collect() {
    const uint64_t applied = applied_.load(std::memory_order_acquire);
    std::erase_if(retired_, [applied](const auto& entry) { return entry.first <= applied; });
}

bool Mixer::busy(int channel) const {
    const Slot& slot = slots_[channel];
    if (slot.generation == 0) return false;
    if (applied_.load(std::memory_order_acquire) < slot.playSeq) return true;
    return playingGeneration_[channel].load(std::memory_order_acquire) == slot.generation;
}

Voice Mixer::play(std::shared_ptr<Sample> sample, bool loop) {
    assert(sample);
    collect();
    for (int channel = 0; channel < kChannels; ++channel) {
        if (busy(channel)) continue;
        Slot& slot = slots_[channel];
        retire(std::move(slot.sample));
        slot.sample = std::move(sample);
        slot.generation = nextGeneration();
        slot.playSeq = submitted_ + 1;
        submit({Op::Play, loop, channel, slot.generation, slot.sample.get()});
        return {channel, slot.generation};
    }
    return {};
}

void Mixer::stop(Voice voice) {
    if (voice.channel < 0 || voice.channel >= kChannels) return;
    Slot& slot = slots_[voice.channel];
    if (slot.generation != voice.generation) return;
    retire(std::move(slot.sample));
    slot.generation = 0;
    submit({Op::Stop, false, voice.channel, voice.generation, nullptr});
    collect();
}

void Mixer::setLoop(Voice voice, bool loop) {
    if (voice.channel < 0 || voice.channel >= kChannels) return;
    if (slots_[voice.channel].generation != voice.generation) return;
    submit({Op::SetLoop, loop, voice.channel, voice.generation, nullptr});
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

void Mixer::applyCommands() {
    Command command;
    while (queue_.pop(command)) {
        ++appliedLocal_;
        Playing& channel = playing_[command.channel];
        if (command.op == Op::Play) {
            channel = {command.sample, 0, command.generation, command.loop};
            position_[command.channel].store(0, std::memory_order_relaxed);
            playingGeneration_[command.channel].store(command.generation, std::memory_order_release);
            continue;
        }
        if (channel.generation != command.generation || !channel.sample) continue;
        if (command.op == Op::SetLoop) {
            channel.loop = command.loop;
        } else {
            channel.sample = nullptr;
            playingGeneration_[command.channel].store(0, std::memory_order_release);
        }
    }
    applied_.store(appliedLocal_, std::memory_order_release);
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

void Mixer::render(float* out, int frames) {
    applyCommands();
    std::fill(out, out + frames * 2, 0.0f);
    for (int channel = 0; channel < kChannels; ++channel)
        if (playing_[channel].sample) mixChannel(channel, out, frames);

    const uint64_t start = historyWritten_.load(std::memory_order_relaxed);
    historyWriting_.store(start + frames, std::memory_order_relaxed);
    for (int i = 0; i < frames; ++i)
        history_[(start + i) % kHistory].store(out[2 * i], std::memory_order_release);
    historyWritten_.store(start + frames, std::memory_order_release);
    rendered_.fetch_add(frames, std::memory_order_acq_rel);
}

}  // namespace of::kit
