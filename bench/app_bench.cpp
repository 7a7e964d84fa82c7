// The real application's frame cost per layout, the CPU time of its update and
// its frame-interval jitter at 120 fps, driven in-process. After the
// application's own setup the frame rate is lifted (ofSetFrameRate(0)) and each
// layout key is pressed through the application's key handler; every layout is
// measured with the panels shown and again with them hidden (the bare GL
// program draws only the 224 shapes and the veil). No receiver is linked, so
// publishScreen() costs nothing here; publish_bench measures it. The bands
// the application drew are written to a file, so that bare_gl draws shapes of
// the same sizes.
//   app_bench [bands-file]

#include <time.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BenchUtil.h"
#include "ofApp.h"
#include "ofMain.h"

namespace {

constexpr int kSettle = 30;
constexpr int kMeasured = 300;
constexpr int kJitterFrames = 240;
constexpr double kPeriodMs = 1000.0 / 120.0;
const char kLayouts[] = {'z', 'a', 's', 'd', 'f', 't'};
constexpr int kLayoutCount = 6;

double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

enum class Phase { Uncapped, NoPanels, Capped };

struct Run {
    std::vector<double> starts;  // update starts, ms
    std::vector<double> updateCpuMs;
    std::vector<double> updateWallMs;
};

struct Results {
    Run runs[3][kLayoutCount];
    std::vector<float> bands[kLayoutCount];
    int bandCount = 0;
};
Results results;

class BenchApp : public ofApp {
public:
    void setup() override {
        ofApp::setup();
        ofSetFrameRate(0);
    }

    void update() override {
        advance();
        if (done) return;
        const double wall0 = of::kit::monotonicNanos() / 1e6;
        const double cpu0 = threadCpuMs();
        ofApp::update();
        const double cpu1 = threadCpuMs();
        const double wall1 = of::kit::monotonicNanos() / 1e6;
        if (frameInStep >= kSettle) {
            Run& run = results.runs[int(phase)][layout];
            run.starts.push_back(wall0);
            run.updateCpuMs.push_back(cpu1 - cpu0);
            run.updateWallMs.push_back(wall1 - wall0);
            if (phase == Phase::Uncapped) {
                results.bands[layout].insert(results.bands[layout].end(), bands, bands + bandCount);
                results.bandCount = bandCount;
            }
        }
        ++frameInStep;
    }

private:
    void setPanels(bool shown) {
        for (ofxUISuperCanvas* c : {waveformCanvas, waveformCanvas2, spectrumCanvas, spectrumCanvas2, graphCanvas})
            c->setVisible(shown);
    }

    // Moves to the next layout (and phase) once the current one has its frames.
    void advance() {
        const int wanted = kSettle + (phase == Phase::Capped ? kJitterFrames + 1 : kMeasured + 1);
        if (started && frameInStep < wanted) return;
        if (started) {
            if (kLayouts[layout] == 't') keyReleased('t');
            if (++layout == kLayoutCount) {
                layout = 0;
                if (phase == Phase::Capped) {
                    done = true;
                    ofRequestClose();
                    return;
                }
                phase = phase == Phase::Uncapped ? Phase::NoPanels : Phase::Capped;
                setPanels(phase != Phase::NoPanels);
                ofSetFrameRate(phase == Phase::Capped ? 120 : 0);
            }
        }
        started = true;
        frameInStep = 0;
        keyPressed(kLayouts[layout]);
    }

    bool started = false;
    bool done = false;  // the close is requested; the last frame is not measured
    Phase phase = Phase::Uncapped;
    int layout = 0;
    int frameInStep = 0;
};

double fpsOf(const Run& run) {
    if (run.starts.size() < 2) return 0;
    return double(run.starts.size() - 1) * 1000.0 / (run.starts.back() - run.starts.front());
}

}  // namespace

int main(int argc, char** argv) {
    const std::string bandsPath = argc > 1 ? argv[1] : "bench-bands.bin";
    ofSetupOpenGL(1280, 720, OF_WINDOW);
    ofRunApp(new BenchApp);

    std::vector<double> allCpu, allWall;
    std::printf("layout  fps(app)  fps(no panels)  update cpu ms (median/max)  jitter@120 sd/max ms\n");
    for (int l = 0; l < kLayoutCount; ++l) {
        const Run& full = results.runs[0][l];
        const Run& bare = results.runs[1][l];
        const Run& capped = results.runs[2][l];
        std::vector<double> deviations;
        for (std::size_t i = 1; i < capped.starts.size(); ++i)
            deviations.push_back(capped.starts[i] - capped.starts[i - 1] - kPeriodMs);
        bench::Stats dev = bench::stats(deviations);
        double maxDev = std::max(std::abs(dev.min), std::abs(dev.max));
        // Standard deviation of the intervals (their mean may differ from the period).
        const bench::Stats cpu = bench::stats(full.updateCpuMs);
        allCpu.insert(allCpu.end(), full.updateCpuMs.begin(), full.updateCpuMs.end());
        allWall.insert(allWall.end(), full.updateWallMs.begin(), full.updateWallMs.end());
        const double fps = fpsOf(full), fpsBare = fpsOf(bare), fps120 = fpsOf(capped);
        std::printf("  %c     %7.1f   %7.1f         %.4f / %.4f               %.3f / %.3f (mean interval %.3f, %.1f fps)\n",
                    kLayouts[l], fps, fpsBare, cpu.median, cpu.max, dev.stddev, maxDev, dev.mean + kPeriodMs, fps120);
        const std::string key(1, kLayouts[l]);
        // Joined with bare_gl's lines by scripts/bench.sh into the ratio rows.
        std::printf("FPS app %c %.1f %.1f\n", kLayouts[l], fps, fpsBare);
        const bool keepsUp = fps >= 120;
        bench::result("jitter at 120 fps, layout " + key,
                      "sd " + bench::fmt("%.3f", dev.stddev) + " ms, max " + bench::fmt("%.3f", maxDev) + " ms" +
                          (keepsUp ? "" : " (renderer below 120 fps uncapped)"),
                      "<= 0.5 ms", !keepsUp ? "n/a: cannot keep up" : (maxDev <= 0.5 ? "met" : "missed"));
    }
    const bench::Stats cpu = bench::stats(allCpu), wall = bench::stats(allWall);
    bench::result("update CPU time per frame", bench::fmt("%.4f", cpu.median) + " ms median (mean " +
                  bench::fmt("%.4f", cpu.mean) + ", max " + bench::fmt("%.4f", cpu.max) + ", wall median " +
                  bench::fmt("%.4f", wall.median) + ")", "", "");

    if (FILE* f = std::fopen(bandsPath.c_str(), "wb")) {
        const int header[3] = {kLayoutCount, kMeasured, results.bandCount};
        std::fwrite(header, sizeof header, 1, f);
        for (int l = 0; l < kLayoutCount; ++l) {
            std::vector<float> b = results.bands[l];
            b.resize(std::size_t(kMeasured) * results.bandCount, 0.0f);
            std::fwrite(b.data(), sizeof(float), b.size(), f);
        }
        std::fclose(f);
    }
    return 0;
}
