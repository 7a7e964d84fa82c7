// Synthesizes the application's two sound samples, the same bytes on every
// run: "glitchloop01.wav", a two-bar glitch loop at 120 bpm, and "glitchT2.wav",
// a stuttering bit-crushed arpeggio. 44.1 kHz, 16-bit, stereo.
//
//   make_samples OUTPUT_FOLDER
//
// Every event is mixed into its sample circularly (what runs past the end
// goes on at the start) and starts and ends at silence, so each sample is one
// period of a periodic signal: its end joins its start with no click.

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// A deterministic noise source (xorshift32), the same on every run and platform.
class Noise {
public:
    explicit Noise(uint32_t seed) : state_(seed) {}
    uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    double uniform() { return next() / 4294967296.0; }   // [0, 1)
    double signedUniform() { return 2.0 * uniform() - 1.0; }

private:
    uint32_t state_;
};

struct Stereo {
    std::vector<double> left, right;
    explicit Stereo(int frames) : left(frames, 0.0), right(frames, 0.0) {}
    int frames() const { return static_cast<int>(left.size()); }

    // Adds one event's mono signal from frame start, circularly, panned
    // (-1 left, 0 centre, 1 right).
    void add(int start, const std::vector<double>& signal, double pan) {
        const double l = std::sqrt(0.5 * (1.0 - pan));
        const double r = std::sqrt(0.5 * (1.0 + pan));
        for (size_t i = 0; i < signal.size(); ++i) {
            const int at = static_cast<int>((start + static_cast<int64_t>(i)) % frames());
            left[at] += l * signal[i];
            right[at] += r * signal[i];
        }
    }
};

// Attack, exponential decay and a short fade to exact silence at the end.
double envelope(int i, int length, double attackSeconds, double decaySeconds) {
    const double t = static_cast<double>(i) / kRate;
    const double attack = std::min(1.0, t / attackSeconds);
    const double fade = std::min(1.0, (length - 1 - i) / (0.003 * kRate));
    return attack * std::exp(-t / decaySeconds) * std::max(0.0, fade);
}

// Sample-rate reduction and quantization to a few bits.
double crush(double value, int bits) {
    const double steps = std::ldexp(1.0, bits - 1);
    return std::round(value * steps) / steps;
}

std::vector<double> kick(double seconds) {
    const int length = static_cast<int>(seconds * kRate);
    std::vector<double> out(length);
    double phase = 0.0;
    for (int i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / kRate;
        phase += kTwoPi * (45.0 + 110.0 * std::exp(-t / 0.035)) / kRate;
        out[i] = std::tanh(2.2 * std::sin(phase)) * envelope(i, length, 0.002, 0.16);
    }
    return out;
}

std::vector<double> noiseBurst(double seconds, double decay, int holdFrames, Noise& noise) {
    const int length = static_cast<int>(seconds * kRate);
    std::vector<double> out(length);
    double held = 0.0, previous = 0.0;
    for (int i = 0; i < length; ++i) {
        if (i % holdFrames == 0) held = noise.signedUniform();
        // A first difference makes the burst bright, a hiss rather than a rumble.
        out[i] = 0.7 * (held - previous) * envelope(i, length, 0.001, decay);
        previous = held;
    }
    return out;
}

// A square-ish tone held in steps of holdFrames and quantized to bits.
std::vector<double> crushedTone(double frequency, double seconds, int bits, int holdFrames, double decay) {
    const int length = static_cast<int>(seconds * kRate);
    std::vector<double> out(length);
    double held = 0.0;
    for (int i = 0; i < length; ++i) {
        if (i % holdFrames == 0) {
            const double phase = std::fmod(frequency * i / kRate, 1.0);
            const double square = phase < 0.5 ? 1.0 : -1.0;
            const double sine = std::sin(kTwoPi * phase);
            held = crush(0.6 * square + 0.4 * sine, bits);
        }
        out[i] = held * envelope(i, length, 0.002, decay);
    }
    return out;
}

double noteFrequency(int semitonesFromA4) { return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0); }

int stepFrame(int step, double stepSeconds) { return static_cast<int>(std::lround(step * stepSeconds * kRate)); }

// Two bars of 4/4 at 120 bpm in sixteenth steps: kicks, noise bursts,
// bit-crushed tones and a few stuttered repeats.
Stereo glitchLoop() {
    const double step = 60.0 / 120.0 / 4.0;
    Stereo mix(stepFrame(32, step));
    Noise noise(0x6c6f6f70u);

    for (int s : {0, 6, 8, 11, 16, 22, 24, 26, 29}) mix.add(stepFrame(s, step), kick(0.42), 0.0);
    for (int s : {4, 12, 20, 28}) mix.add(stepFrame(s, step), noiseBurst(0.22, 0.06, 1, noise), 0.1);
    // Glitch bursts: short, coarse and thrown from side to side.
    for (int s = 0; s < 32; ++s) {
        if (noise.uniform() < 0.35) {
            const int hold = 1 + static_cast<int>(noise.uniform() * 6);
            const double pan = noise.signedUniform() * 0.8;
            mix.add(stepFrame(s, step) + stepFrame(1, step) / 2, noiseBurst(0.05, 0.02, hold, noise), pan);
        }
    }
    const int scale[] = {-21, -18, -16, -14, -11, -9, -6, -4};  // A minor pentatonic, low
    for (int s = 2; s < 32; s += 3) {
        const double frequency = noteFrequency(scale[(s * 5) % 8] + 12);
        const auto tone = crushedTone(frequency, 0.2, 4, 6, 0.07);
        const double pan = (s % 2 ? 0.5 : -0.5);
        mix.add(stepFrame(s, step), tone, pan);
        // Every third tone stutters: the same short slice twice more, 1/32 apart.
        if (s % 9 == 2) {
            const std::vector<double> slice(tone.begin(), tone.begin() + stepFrame(1, step) / 2);
            auto faded = slice;
            for (size_t i = 0; i < faded.size(); ++i)
                faded[i] *= std::min(1.0, (faded.size() - 1 - i) / (0.003 * kRate));
            for (int r = 1; r <= 2; ++r) mix.add(stepFrame(s, step) + r * stepFrame(1, step) / 2, faded, -pan);
        }
    }
    return mix;
}

// One bar at 120 bpm of a high arpeggio in thirty-second notes, crushed to 3
// bits, with each note stuttered in repeats that bounce between the sides.
Stereo glitchT2() {
    const double step = 60.0 / 120.0 / 8.0;
    Stereo mix(stepFrame(32, step));
    const int arpeggio[] = {3, 7, 10, 15, 19, 22, 27, 22, 19, 15, 10, 7};  // C minor, two octaves up
    Noise noise(0x74327432u);
    int note = 0;
    for (int s = 0; s < 32;) {
        const int repeats = 1 + static_cast<int>(noise.uniform() * 3);
        const double frequency = noteFrequency(arpeggio[note % 12] + 12);
        const int hold = 2 + (note % 3) * 2;
        for (int r = 0; r < repeats && s < 32; ++r, ++s) {
            const double seconds = r == 0 ? 0.12 : 0.05;
            mix.add(stepFrame(s, step), crushedTone(frequency, seconds, 3, hold, 0.05), s % 2 ? 0.7 : -0.7);
        }
        ++note;
    }
    return mix;
}

bool writeWav(const std::string& path, const Stereo& mix) {
    double peak = 1e-9;
    for (int i = 0; i < mix.frames(); ++i) peak = std::max({peak, std::abs(mix.left[i]), std::abs(mix.right[i])});
    const double gain = 0.89 / peak;
    std::vector<short> pcm(static_cast<size_t>(mix.frames()) * 2);
    for (int i = 0; i < mix.frames(); ++i) {
        pcm[2 * i] = static_cast<short>(std::lround(mix.left[i] * gain * 32767.0));
        pcm[2 * i + 1] = static_cast<short>(std::lround(mix.right[i] * gain * 32767.0));
    }
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        std::fprintf(stderr, "make_samples: cannot write \"%s\": %s\n", path.c_str(), sf_strerror(nullptr));
        return false;
    }
    const bool complete = sf_writef_short(file, pcm.data(), mix.frames()) == mix.frames();
    sf_close(file);
    return complete;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_samples OUTPUT_FOLDER\n");
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    const bool ok = writeWav(folder + "glitchloop01.wav", glitchLoop()) && writeWav(folder + "glitchT2.wav", glitchT2());
    return ok ? 0 : 1;
}
