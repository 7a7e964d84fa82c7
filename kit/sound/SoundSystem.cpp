#include "SoundSystem.h"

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

struct State {
    OutputMode mode = OutputMode::Device;
    int manualRate = 48000;
    // Declared before the output, so the output (which renders it) ends first.
    std::unique_ptr<Mixer> mixer;
    std::unique_ptr<SoundOutput> output;
};

State& state() {
    static State s;
    return s;
}

void startSilent(State& s, int rate) {
    s.mixer = std::make_unique<Mixer>(rate);
    s.output = std::make_unique<SilentSink>(*s.mixer, PortAudioOutput::framesPerBuffer(rate));
}

// Main thread. A new mixer at the device's rate, rendered by it; false (and
// no mixer) when the device is missing or does not start.
template <typename Device>
bool startDevice(State& s, std::unique_ptr<Device> device) {
    if (!device) return false;
    s.mixer = std::make_unique<Mixer>(device->rate());
    if (!device->start(*s.mixer)) {
        device.reset();  // the device lets go of the mixer first
        s.mixer.reset();
        return false;
    }
    s.output = std::move(device);
    return true;
}

// The state, with an output that lost its device replaced first by the
// silent sink on the same mixer, so the channels play on where they were.
State& live() {
    State& s = state();
    if (s.output && s.output->lost()) {
        ofLogWarning("ofSoundStream") << "lost the sound output device; playing silently";
        s.output.reset();  // the dead output lets go of the mixer before the sink takes it
        s.output = std::make_unique<SilentSink>(*s.mixer, PortAudioOutput::framesPerBuffer(s.mixer->rate()));
    }
    return s;
}

}  // namespace

void ensureStarted() {
    State& s = state();
    if (s.mixer) return;
    switch (s.mode) {
    case OutputMode::Manual:
        s.mixer = std::make_unique<Mixer>(s.manualRate);
        s.mixer->setPulledOnMainThread(true);
        return;
    case OutputMode::Silent:
        startSilent(s, kFallbackRate);
        return;
    case OutputMode::Device:
        break;
    }
    if (startDevice(s, PipeWireOutput::connect()) || startDevice(s, PortAudioOutput::openDefault())) {
        ofLogVerbose("ofSoundStream") << s.output->name() << " output latency "
                                      << s.output->latencySeconds() * 1000.0 << " ms";
        return;
    }
    ofLogWarning("ofSoundStream") << "no sound output device; playing silently";
    startSilent(s, kFallbackRate);
}

Mixer* mixer() { return live().mixer.get(); }

void shutdown() {
    State& s = state();
    s.output.reset();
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
    assert(s.mixer && !s.output && "pull() needs the manual output");
    std::vector<float> out(static_cast<size_t>(frames) * 2);
    s.mixer->render(out.data(), frames);
    s.mixer->collect();
    return out;
}

const char* outputName() {
    State& s = live();
    if (!s.mixer) return "";
    return s.output ? s.output->name() : "manual";
}

double outputLatencySeconds() { return live().output ? live().output->latencySeconds() : 0.0; }
int sampleRate() { return live().mixer ? live().mixer->rate() : 0; }
uint64_t framesRendered() { return live().mixer ? live().mixer->framesRendered() : 0; }

int playingChannels() {
    int count = 0;
    for (int c = 0; c < Mixer::kChannels; ++c) count += channelState(c).playing ? 1 : 0;
    return count;
}

Mixer::ChannelState channelState(int channel) {
    assert(channel >= 0 && channel < Mixer::kChannels);
    return live().mixer ? live().mixer->channelState(channel) : Mixer::ChannelState{};
}

}  // namespace of::kit::sound
