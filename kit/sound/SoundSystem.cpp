#include "SoundSystem.h"

#include "BufferSize.h"
#include "ManualOutput.h"
#include "PipeWireOutput.h"
#include "PortAudioOutput.h"
#include "SilentSink.h"
#include "ofLog.h"

#include <cassert>
#include <memory>

namespace of::kit::sound {

namespace {

// The rate with no device to ask.
constexpr int kFallbackRate = 44100;

// What the last update saw of the output.
enum class Health { Running, Stalled };

struct State {
    OutputMode mode = OutputMode::Device;
    int manualRate = 48000;
    // Declared in this order so that the output ends first, then the sink,
    // both before the mixer that they render.
    std::unique_ptr<Mixer> mixer;
    std::unique_ptr<SilentSink> sink;
    std::unique_ptr<SoundOutput> output;
    ManualOutput* manual = nullptr;  // the output, in the manual modes
    Health health = Health::Running;
};

State& state() {
    static State s;
    return s;
}

std::unique_ptr<SilentSink> makeSink(Mixer& mixer, bool watching) {
    return std::make_unique<SilentSink>(mixer, framesPerBuffer(OutputKind::Silent, mixer.rate()), watching);
}

// Main thread. Opens the output, makes a mixer at its rate and starts it;
// false (and no mixer) when the output is missing or refuses.
bool startOutput(State& s, std::unique_ptr<SoundOutput> output) {
    if (!output->open()) return false;
    s.mixer = std::make_unique<Mixer>(output->rate());
    if (!output->start(*s.mixer)) {
        output.reset();  // the output lets go of the mixer first
        s.mixer.reset();
        return false;
    }
    s.output = std::move(output);
    return true;
}

void startManual(State& s, bool standIn) {
    auto manual = std::make_unique<ManualOutput>(s.manualRate);
    s.manual = manual.get();
    startOutput(s, std::move(manual));
    if (standIn) s.sink = makeSink(*s.mixer, true);
}

}  // namespace

void ensureStarted() {
    State& s = state();
    if (s.mixer) return;
    s.health = Health::Running;
    switch (s.mode) {
    case OutputMode::Manual:
    case OutputMode::ManualWithStandIn:
        startManual(s, s.mode == OutputMode::ManualWithStandIn);
        return;
    case OutputMode::Silent:
        s.mixer = std::make_unique<Mixer>(kFallbackRate);
        s.sink = makeSink(*s.mixer, false);
        return;
    case OutputMode::Device:
        break;
    }
    if (startOutput(s, std::make_unique<PipeWireOutput>()) || startOutput(s, std::make_unique<PortAudioOutput>())) {
        ofLogVerbose("ofSoundStream") << s.output->name() << " output latency "
                                      << s.output->latencySeconds() * 1000.0 << " ms";
        s.sink = makeSink(*s.mixer, true);
        return;
    }
    ofLogWarning("ofSoundStream") << "no sound output device; playing silently";
    s.mixer = std::make_unique<Mixer>(kFallbackRate);
    s.sink = makeSink(*s.mixer, false);
}

// The one place that tells a stalled output from a lost one. A stall (the
// sink standing in for an output that is still there) is said once, when it
// is first seen; a loss is said once and drops the output for good, so a
// stall that ends in a loss is followed by the loss's line only.
void update() {
    State& s = state();
    if (!s.mixer) return;
    s.mixer->collect();
    if (!s.output || !s.sink) return;
    if (s.output->lost()) {
        ofLogWarning("ofSoundStream") << "lost the sound output device; playing silently";
        s.sink->setWatching(false);
        s.output.reset();
        s.manual = nullptr;
        s.health = Health::Running;
        return;
    }
    const Health now = s.sink->standingIn() ? Health::Stalled : Health::Running;
    if (now == Health::Stalled && s.health != Health::Stalled)
        ofLogWarning("ofSoundStream") << "the sound output stalled; playing silently until it runs again";
    s.health = now;
}

Mixer* mixer() { return state().mixer.get(); }

void shutdown() {
    State& s = state();
    s.output.reset();
    s.manual = nullptr;
    s.sink.reset();
    s.mixer.reset();
}

void setOutputMode(OutputMode mode, int manualRate) {
    state().mode = mode;
    state().manualRate = manualRate;
}

void startForTests(int rate) {
    shutdown();
    setOutputMode(OutputMode::Manual, rate);
    ensureStarted();
}

std::vector<float> pull(int frames) {
    State& s = state();
    assert(s.manual && "pull() needs a manual output");
    std::vector<float> out(static_cast<size_t>(frames) * 2);
    s.manual->pull(out.data(), frames);
    s.mixer->collect();
    return out;
}

void loseManualOutput() {
    assert(state().manual && "loseManualOutput() needs a manual output");
    state().manual->lose();
}

const char* outputName() {
    const State& s = state();
    if (!s.mixer) return "";
    return s.output ? s.output->name() : "silent";
}

bool standingIn() { return state().sink && state().sink->standingIn(); }

double outputLatencySeconds() {
    const State& s = state();
    if (s.output) return s.output->latencySeconds();
    return s.sink ? s.sink->latencySeconds() : 0.0;
}

int sampleRate() { return state().mixer ? state().mixer->rate() : 0; }
uint64_t framesRendered() { return state().mixer ? state().mixer->framesRendered() : 0; }

int playingChannels() {
    int count = 0;
    for (int c = 0; c < Mixer::kChannels; ++c) count += channelState(c).playing ? 1 : 0;
    return count;
}

Mixer::ChannelState channelState(int channel) {
    assert(channel >= 0 && channel < Mixer::kChannels);
    return state().mixer ? state().mixer->channelState(channel) : Mixer::ChannelState{};
}

}  // namespace of::kit::sound
