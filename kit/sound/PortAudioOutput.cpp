/*
 * Plays the mixer on PortAudio's default output device. open() silences ALSA and JACK, initializes
 * PortAudio, and records the device, its default rate and its low latency. start() then opens and
 * starts a stereo float stream whose callback hands each buffer to Mixer::render. The destructor
 * stops and closes the stream before it terminates PortAudio. start relies on the device and rate
 * that open recorded.
 */
#include "PortAudioOutput.h"

#include "BufferSize.h"
#include "Mixer.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <portaudio.h>

namespace of::kit {

namespace {

void ignoreAlsa(const char*, int, const char*, int, const char*, ...) {}
void ignoreJack(const char*) {}

// With no card, PortAudio's probing makes ALSA and libjack print dozens of
// lines; the kit reports the outcome itself, in one line.
void silenceHostLibraries() {
    snd_lib_error_set_handler(&ignoreAlsa);
    jack_set_error_function(&ignoreJack);
    jack_set_info_function(&ignoreJack);
}

// Output thread (PortAudio's callback). Renders the mixer; never blocks.
int renderCallback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                   PaStreamCallbackFlags, void* user) {
    // The user pointer is the mixer that start passed to Pa_OpenStream; returning paContinue keeps
    // the stream asking for buffers.
    static_cast<Mixer*>(user)->render(static_cast<float*>(output), static_cast<int>(frames));
    return paContinue;
}

}  // namespace

bool PortAudioOutput::open() {
    silenceHostLibraries();
    if (Pa_Initialize() != paNoError) return false;
    const PaDeviceIndex device = Pa_GetDefaultOutputDevice();
    const PaDeviceInfo* info = device == paNoDevice ? nullptr : Pa_GetDeviceInfo(device);
    if (!info) {
        // Terminate here because initialized_ is still false, so the destructor would not undo
        // Pa_Initialize.
        Pa_Terminate();
        return false;
    }
    initialized_ = true;
    device_ = device;
    // A device that reports no positive rate keeps the 44100 default.
    if (info->defaultSampleRate > 0) rate_ = static_cast<int>(info->defaultSampleRate);
    lowLatency_ = info->defaultLowOutputLatency;
    return true;
}

bool PortAudioOutput::start(Mixer& mixer) {
    PaStreamParameters parameters{};
    parameters.device = device_;
    parameters.channelCount = 2;
    parameters.sampleFormat = paFloat32;
    parameters.suggestedLatency = lowLatency_;
    PaStream* stream = nullptr;
    if (Pa_OpenStream(&stream, nullptr, &parameters, rate_, framesPerBuffer(OutputKind::PortAudio, rate_),
                      paNoFlag, &renderCallback, &mixer) != paNoError)
        return false;
    if (Pa_StartStream(stream) != paNoError) {
        // stream_ stays null on this path, so the destructor only terminates PortAudio.
        Pa_CloseStream(stream);
        return false;
    }
    stream_ = stream;
    // latency_ stays 0 when PortAudio gives no stream info.
    if (const PaStreamInfo* info = Pa_GetStreamInfo(stream)) latency_ = info->outputLatency;
    return true;
}

PortAudioOutput::~PortAudioOutput() {
    if (stream_) {
        Pa_StopStream(stream_);
        Pa_CloseStream(stream_);
    }
    // Runs after the stream is closed, so no stream outlives PortAudio.
    if (initialized_) Pa_Terminate();
}

}  // namespace of::kit
