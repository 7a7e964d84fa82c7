#pragma once
// The kit's sound player: a sample decoded whole into memory, played on the
// kit's mixer. Main thread only; the mixer runs on the output thread.

#include <cstdint>
#include <memory>
#include <string>

namespace of::kit { class Sample; }

class ofSoundPlayer {
public:
    ofSoundPlayer();
    ~ofSoundPlayer();
    ofSoundPlayer(const ofSoundPlayer&) = delete;
    ofSoundPlayer& operator=(const ofSoundPlayer&) = delete;

    // Resolves a bare name against the data folder and decodes the whole file.
    // The first load starts the sound system. On failure: one error line, false.
    bool load(const std::string& fileName, bool stream = false);
    void unload();

    // Stops this player's sound, then starts it from its beginning.
    void play();
    void stop();
    // Records the setting; a playing channel switches at once.
    void setLoop(bool loop);

    bool isLoaded() const;
    bool isPlaying() const;

private:
    std::shared_ptr<of::kit::Sample> sample;
    // The mixer's channel and the generation of this player's playing on it.
    int channel = -1;
    uint32_t generation = 0;
    bool loop = false;
};

// The spectrum of the mixed output: a kit-owned array of at least nBands
// values in [0, 1], the same address at every call, overwritten by the next.
float* ofSoundGetSpectrum(int nBands);

// Stops every channel and closes the output. Called by the kit at shutdown.
void ofSoundShutdown();
