/*
 * Plays decoded samples on the shared mixer and reads its spectrum. Each player keeps its sample
 * and a channel and generation pair for its current voice. The calls that change something run
 * sound::update first, and load also starts the sound system before decoding at the mixer's rate.
 * ofSoundGetSpectrum fills one static array from the mixer's latest output, and ofSoundShutdown
 * ends the whole system.
 */
#include "ofSoundPlayer.h"

#include "Mixer.h"
#include "Sample.h"
#include "SoundSystem.h"
#include "SpectrumAnalyzer.h"
#include "ofDataPath.h"
#include "ofLog.h"

#include <algorithm>
#include <array>

using of::kit::Mixer;
using of::kit::SpectrumAnalyzer;
using of::kit::Voice;

ofSoundPlayer::ofSoundPlayer() = default;

ofSoundPlayer::~ofSoundPlayer() { unload(); }

bool ofSoundPlayer::load(const std::string& fileName, bool /*stream: always decoded whole*/) {
    unload();
    const std::string path = ofToDataPath(fileName);
    of::kit::sound::ensureStarted();
    of::kit::sound::update();
    sample = of::kit::decodeSampleFile(path, of::kit::sound::mixer()->rate());
    if (!sample) {
        ofLogError("ofFmodSoundPlayer") << "loadSound(): could not load \"" << path << "\"";
        return false;
    }
    return true;
}

void ofSoundPlayer::unload() {
    stop();
    sample.reset();
}

void ofSoundPlayer::play() {
    of::kit::sound::update();
    Mixer* mixer = of::kit::sound::mixer();
    if (!sample || !mixer) return;
    // Ends this player's previous voice so a replay never leaves two sounding; a failed play
    // leaves channel at -1, so stop and isPlaying then skip the mixer.
    stop();
    const Voice voice = mixer->play(sample, loop);
    if (voice.channel < 0) ofLogWarning("ofFmodSoundPlayer") << "play(): no free channel";
    channel = voice.channel;
    generation = voice.generation;
}

void ofSoundPlayer::stop() {
    of::kit::sound::update();
    if (Mixer* mixer = of::kit::sound::mixer(); mixer && channel >= 0) mixer->stop({channel, generation});
    channel = -1;
}

void ofSoundPlayer::setLoop(bool shouldLoop) {
    // Stored before the mixer check, so a player that is not playing still loops on its next play.
    loop = shouldLoop;
    of::kit::sound::update();
    if (Mixer* mixer = of::kit::sound::mixer(); mixer && channel >= 0) mixer->setLoop({channel, generation}, loop);
}

bool ofSoundPlayer::isLoaded() const { return sample != nullptr; }

bool ofSoundPlayer::isPlaying() const {
    const Mixer* mixer = of::kit::sound::mixer();
    return mixer && channel >= 0 && mixer->isPlaying({channel, generation});
}

float* ofSoundGetSpectrum(int nBands) {
    static std::array<float, SpectrumAnalyzer::kMaxBands> bands;
    static std::array<float, SpectrumAnalyzer::kMaxBands * 2> latest;
    static SpectrumAnalyzer analyzer;

    if (nBands < 1 || nBands > SpectrumAnalyzer::kMaxBands) {
        ofLogWarning("ofSoundPlayer") << "ofSoundGetSpectrum(): band count " << nBands
                                      << " out of range 1 to " << SpectrumAnalyzer::kMaxBands << ", clamped";
        nBands = std::clamp(nBands, 1, SpectrumAnalyzer::kMaxBands);
    }
    // Cleared each call: analyze writes only nBands values, and with no mixer every value stays
    // zero.
    bands.fill(0.0f);
    // Called once per frame: the step that acts on what the outputs reported.
    of::kit::sound::update();
    if (Mixer* mixer = of::kit::sound::mixer()) {
        // For example, 56 bands ask for binsFor(56) * 2 = 128 samples.
        mixer->latestOutput(latest.data(), SpectrumAnalyzer::binsFor(nBands) * 2);
        analyzer.analyze(latest.data(), nBands, bands.data());
    }
    return bands.data();
}

void ofSoundShutdown() { of::kit::sound::shutdown(); }
