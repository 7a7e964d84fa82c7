#include "SoundSystem.h"

#include "BufferSize.h"
#include "ManualOutput.h"
#include "PipeWireClient.h"
#include "PipeWireOutput.h"
#include "PortAudioOutput.h"
#include "ShutdownSteps.h"
#include "SilentSink.h"
#include "ofLog.h"

#include <cassert>
#include <chrono>
#include <memory>

namespace of::kit::sound {

namespace {

// The rate with no device to ask.
constexpr int kFallbackRate = 44100;

// A daemon that has just answered again is still setting up its graph
// (WirePlumber starting, linking the stream, the sink appearing) and may
// pause the new stream meanwhile: for this long that is part of coming back,
// not a stall.
constexpr auto kSettling = std::chrono::seconds(2);

// What the last update saw of the output.
enum class Health {
    Running,  // it pulls the mixer
    Stalled,  // it is there but has stopped pulling; the sink stands in
    Away,     // it takes no sound (its daemon went, or none answered yet); the sink stands in
    Back,     // it takes sound again and is settling; the sink stands in until its first pull
};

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
    std::chrono::steady_clock::time_point backAt;  // when it came back, or later first pulled
    uint64_t losses = 0;  // the output's losses told so far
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
    // The sound library closes after the application object is gone, before the fonts.
    addShutdownStep(ShutdownStage::SoundLibrary, shutdown);
    s.health = Health::Running;
    s.losses = 0;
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
    // A PipeWire daemon may answer later: the client keeps trying, and a
    // stream at the mixer's rate waits for it.
    auto waiting = std::make_unique<PipeWireOutput>(kFallbackRate);
    if (waiting->start(*s.mixer)) {
        s.output = std::move(waiting);
        s.health = Health::Away;
    }
}

// The one place that tells a stalled output from a lost one, and says each
// change once. A stall (the sink standing in for an output that is still
// there) is said when first seen; each loss once, also after a stall, and the
// sink then plays the mixer until the output takes sound again (the PipeWire
// output does when a daemon answers: it makes its stream anew). Losses are
// counted by the output, so one that is over by the next look is told too.
void update() {
    State& s = state();
    if (!s.mixer) return;
    s.mixer->collect();
    if (!s.output || !s.sink) return;
    const auto sayBack = [&s] {
        ofLogNotice("ofSoundStream") << s.output->name() << " is back: sound plays again";
    };
    for (const uint64_t losses = s.output->losses(); s.losses < losses; ++s.losses) {
        if (s.health == Health::Away) sayBack();  // it came back in between
        ofLogWarning("ofSoundStream") << "lost the sound output device; playing silently";
        s.health = Health::Away;
    }
    if (s.output->lost()) {
        s.health = Health::Away;
        s.sink->setWatching(false);
        return;
    }
    if (s.health == Health::Away) {
        s.sink->setWatching(true);
        s.health = Health::Back;
        s.backAt = std::chrono::steady_clock::now();
        sayBack();
        return;
    }
    // Not a stall: the output has not pulled since it came back, or is
    // settling, counted from its first pull.
    if (s.health == Health::Back) {
        const auto now = std::chrono::steady_clock::now();
        if (s.sink->standingIn()) s.backAt = now;
        if (now - s.backAt < kSettling) return;
    }
    const Health before = s.health;
    s.health = s.sink->coveringStall() ? Health::Stalled : Health::Running;
    if (s.health == Health::Stalled && before != Health::Stalled)
        ofLogWarning("ofSoundStream") << "the sound output stalled; playing silently until it runs again";
}

Mixer* mixer() { return state().mixer.get(); }

void shutdown() {
    State& s = state();
    s.output.reset();
    s.manual = nullptr;
    s.sink.reset();
    s.mixer.reset();
    // The PipeWire client goes with the sound library, after the frame
    // publisher (gone with the application object) and the sound's stream.
    pw::closeSharedClient();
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
    return s.output && s.health != Health::Away ? s.output->name() : "silent";
}

bool standingIn() { return state().sink && state().sink->standingIn(); }

double outputLatencySeconds() {
    const State& s = state();
    if (s.output && s.health != Health::Away) return s.output->latencySeconds();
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
