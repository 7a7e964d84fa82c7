#pragma once
// Helpers of the sound tests: capturing what reaches the console (at the file
// descriptor level, so other libraries' writes are caught too), writing small
// sound files, finding a sample's channel on the mixer, and seeing the sound
// stream linked to the PipeWire null sink.

#include "ChildProcess.h"
#include "Registry.h"
#include "TempFolder.h"
#include "SoundSystem.h"

#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace soundtest {

struct Console {
    std::string out, err;
};

// The support library's.
using testsupport::readFile;
using testsupport::TempFolder;

// Runs body with stdout and stderr sent to files and returns what reached them.
inline Console captureConsole(const std::function<void()>& body) {
    std::fflush(stdout);
    std::fflush(stderr);
    char outName[] = "/tmp/sound-test-out.XXXXXX";
    char errName[] = "/tmp/sound-test-err.XXXXXX";
    const int outFile = mkstemp(outName), errFile = mkstemp(errName);
    const int savedOut = dup(1), savedErr = dup(2);
    dup2(outFile, 1);
    dup2(errFile, 2);
    body();
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(savedOut, 1);
    dup2(savedErr, 2);
    for (int fd : {outFile, errFile, savedOut, savedErr}) close(fd);
    Console console{readFile(outName), readFile(errName)};
    unlink(outName);
    unlink(errName);
    return console;
}

// Writes interleaved float frames as a 32-bit float WAV, so values survive exactly.
inline void writeWav(const std::string& path, const std::vector<float>& interleaved, int channels, int rate,
                     int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) throw std::runtime_error("cannot write " + path);
    sf_writef_float(file, interleaved.data(), static_cast<sf_count_t>(interleaved.size() / channels));
    sf_close(file);
}

// frames of a sine on both sides.
inline std::vector<float> stereoSine(double frequency, double amplitude, int frames, int rate) {
    std::vector<float> out(static_cast<size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i)
        out[2 * i] = out[2 * i + 1] =
            static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * frequency * i / rate));
    return out;
}

// A stereo ramp: frame i holds (i + 1) / frames on the left and its negative
// on the right, so any frame tells where in the sample it lies.
inline std::vector<float> stereoRamp(int frames) {
    std::vector<float> out(static_cast<size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        out[2 * i] = static_cast<float>(i + 1) / frames;
        out[2 * i + 1] = -out[2 * i];
    }
    return out;
}

// Whether this process's output stream is linked, and running, to the null sink.
inline bool streamReachesNullSink() {
    return testsupport::streamLinked(getpid(), "visualizer", "Stream/Output/Audio", "null-sink");
}

// The channel that holds the sample of that name, or -1.
inline int channelOf(const std::string& sampleName) {
    for (int c = 0; c < of::kit::Mixer::kChannels; ++c)
        if (of::kit::sound::channelState(c).sample == sampleName) return c;
    return -1;
}

}  // namespace soundtest
