// Sound to picture. A test sample (written here) holds six 30 ms tone bursts
// of 1 kHz at known offsets in silence; a small app plays it and, each frame,
// fetches the spectrum as the application does (56 bands). Method:
//  - a polling thread stamps every change of the mixer's rendered-frame count
//    on the monotonic clock (every 0.1 ms), which dates each output buffer;
//  - the burst's mixer frame is the channel's start frame (rendered count
//    minus channel position, median over frames) plus its offset, so its
//    render time is the stamp of the first count past it;
//  - it is heard at the device one reported output latency later
//    (outputLatencySeconds(), PortAudio's stream latency);
//  - it is shown when the first frame whose spectrum has it (a band above
//    0.05) is swapped: the start of the next frame's update.
// offset = heard - shown: positive when the picture is early.
//   sound_bench

#include <sndfile.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BenchUtil.h"
#include "SoundSystem.h"
#include "ofMain.h"

namespace {

constexpr int kRate = 48000;
constexpr int kBursts = 6;
constexpr double kFirstBurst = 0.5, kBurstGap = 0.4, kBurstLength = 0.03;
constexpr int kBands = 56;

std::string writeTestSample() {
    const std::string path = "/tmp/sound-bench-" + std::to_string(getpid()) + ".wav";
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) return "";
    const int total = int((kFirstBurst + kBurstGap * kBursts + 0.5) * kRate);
    std::vector<float> frames(std::size_t(total) * 2, 0.0f);
    for (int b = 0; b < kBursts; ++b) {
        const int start = int((kFirstBurst + kBurstGap * b) * kRate);
        for (int i = 0; i < int(kBurstLength * kRate); ++i) {
            const float v = 0.8f * float(std::sin(2 * M_PI * 1000.0 * i / kRate));
            frames[2 * std::size_t(start + i)] = frames[2 * std::size_t(start + i) + 1] = v;
        }
    }
    sf_writef_float(f, frames.data(), total);
    sf_close(f);
    return path;
}

struct Stamp {
    int64_t nanos;
    uint64_t rendered;
};

struct FrameRecord {
    int64_t updateNanos;
    uint64_t rendered;
    int64_t position;
    bool playing;
    float level;
};

std::vector<Stamp> stamps;
std::mutex stampsMutex;
std::vector<FrameRecord> records;
std::string samplePath;
double latencySeconds = 0;
int mixerRate = 0;
std::string outputName;

class SoundApp : public ofBaseApp {
public:
    void setup() override {
        player.load(samplePath);
        player.play();
        latencySeconds = of::kit::sound::outputLatencySeconds();
        mixerRate = of::kit::sound::sampleRate();
        outputName = of::kit::sound::outputName();
        poller = std::thread([this] { poll(); });
        ofSetFrameRate(120);
    }
    void update() override {
        FrameRecord r{};
        r.updateNanos = of::kit::monotonicNanos();
        r.rendered = of::kit::sound::framesRendered();
        for (int c = 0; c < of::kit::Mixer::kChannels; ++c) {
            const auto state = of::kit::sound::channelState(c);
            if (state.playing) {
                r.playing = true;
                r.position = state.position;
                break;
            }
        }
        const float* bands = ofSoundGetSpectrum(kBands);
        for (int i = 0; i < kBands; ++i) r.level = std::max(r.level, bands[i]);
        records.push_back(r);
        const double played = double(r.updateNanos - records.front().updateNanos) / 1e9;
        if (played > kFirstBurst + kBurstGap * kBursts + 0.3) ofRequestClose();
    }
    void exit() override {
        stop = true;
        poller.join();
    }

private:
    void poll() {
        uint64_t last = ~0ull;
        while (!stop) {
            const uint64_t now = of::kit::sound::framesRendered();
            if (now != last) {
                std::lock_guard lock(stampsMutex);
                stamps.push_back({of::kit::monotonicNanos(), now});
                last = now;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }

    ofSoundPlayer player;
    std::thread poller;
    std::atomic<bool> stop{false};
};

}  // namespace

int main() {
    samplePath = writeTestSample();
    if (samplePath.empty()) return 1;
    ofSetupOpenGL(1280, 720, OF_WINDOW);
    ofRunApp(new SoundApp);
    unlink(samplePath.c_str());

    // The channel's first frame in the mixer's count.
    std::vector<double> starts;
    for (const FrameRecord& r : records)
        if (r.playing) starts.push_back(double(r.rendered) - double(r.position));
    const double start = bench::stats(starts).median;
    std::printf("output %s at %d Hz, reported output latency %.2f ms, %zu frames, %zu render stamps\n",
                outputName.c_str(), mixerRate, latencySeconds * 1e3, records.size(), stamps.size());

    std::vector<double> offsets;
    const double framePeriod = 1000.0 / 120.0;
    std::vector<double> intervals;
    for (std::size_t i = 1; i < records.size(); ++i)
        intervals.push_back((records[i].updateNanos - records[i - 1].updateNanos) / 1e6);
    const double achieved = bench::stats(intervals).median;
    std::printf("frame interval %.2f ms median (target %.2f)\n", achieved, framePeriod);
    for (int b = 0; b < kBursts; ++b) {
        const double onset = start + (kFirstBurst + kBurstGap * b) * mixerRate;
        int64_t rendered = 0;
        for (const Stamp& s : stamps)
            if (double(s.rendered) > onset) {
                rendered = s.nanos;
                break;
            }
        int64_t shown = 0;
        for (std::size_t i = 0; i + 1 < records.size(); ++i)
            if (records[i].updateNanos >= rendered - 20'000'000 && records[i].level > 0.05f) {
                shown = records[i + 1].updateNanos;
                break;
            }
        if (!rendered || !shown) continue;
        const double heardMs = rendered / 1e6 + latencySeconds * 1e3;
        const double offset = heardMs - shown / 1e6;
        std::printf("  burst %d: shown %.2f ms and heard %.2f ms after its render: heard - shown %.2f ms\n", b,
                    (shown - rendered) / 1e6, latencySeconds * 1e3, offset);
        offsets.push_back(offset);
    }
    const bench::Stats s = bench::stats(offsets);
    const double worst = std::max(std::abs(s.min), std::abs(s.max));
    bench::result("sound to picture (heard - shown)",
                  bench::fmt("%.2f", s.median) + " ms median, worst " + bench::fmt("%.2f", worst) + " ms over " +
                      std::to_string(offsets.size()) + " bursts, frames " + bench::fmt("%.1f", achieved) + " ms apart",
                  "within one frame (" + bench::fmt("%.2f", framePeriod) + " ms)",
                  offsets.empty() ? "no data" : (worst <= framePeriod ? "met" : "missed"));
    bench::result("output latency (reported, " + outputName + ")", bench::fmt("%.2f", latencySeconds * 1e3) + " ms",
                  "<= 11 ms where the device allows", latencySeconds * 1e3 <= 11 ? "met" : "missed");
    return 0;
}
