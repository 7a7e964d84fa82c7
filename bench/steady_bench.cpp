// Steady state of the real application with a receiver linked (so every
// frame is read back and published): heap allocations per frame, counted by
// the interposed allocator of AllocHook.cpp around everything the main thread
// does in 1000 frames after 1000 frames of warm-up, and resident memory after
// 1,000 frames against after N (default 100,000), uncapped. After the count
// the keys are driven through every layout, b and t, so that the memory
// figure covers them.
//   steady_bench [frames]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "AllocHook.h"
#include "BenchUtil.h"
#include "CountingReceiver.h"
#include "ofApp.h"
#include "ofMain.h"

namespace {

// Frame indices below 1000 are warm-up: counting begins partway through the update whose
// zero-based index equals this value.
constexpr uint64_t kWarmup = 1000;
constexpr uint64_t kCounted = 1000;
// Default end point; main() replaces it with the first argument and raises it to at least 2001, so
// the counted window always closes before the run ends.
uint64_t totalFrames = 100000;

// Written only by BenchApp::update on the main thread and read by main() after ofRunApp returns;
// sizes are in kB as bench::rssKb gives them, and frames stays 0 when the window closed before the
// last frame, which main() reports as interrupted.
struct Outcome {
    long rssAt1000 = 0, rssAtEnd = 0, rssPeak = 0;
    long anonAt1000 = 0, anonAtEnd = 0, fileAtEnd = 0, shmemAtEnd = 0;
    uint64_t frames = 0, received = 0;
    allochook::Counts counted;
} outcome;

class BenchApp : public ofApp {
public:
    void setup() override {
        ofApp::setup();
        ofSetFrameRate(0);
        // Created after the application's own setup and kept for the whole run; exit() destroys it
        // before the application's exit.
        receiver = std::make_unique<testsupport::PipeWireReceiver>("ScreenOutput", bench::kCounting);
    }

    void update() override {
        // Post-increment: n is the zero-based index of this update, so the first update sees 0.
        const uint64_t n = frame++;
        // Every 1000th frame samples resident memory for the peak, and every 10,000th also logs
        // progress to stderr; n = 20,000 does both, n = 21,000 only the first.
        if (n % 1000 == 0) {
            outcome.rssPeak = std::max(outcome.rssPeak, bench::rssKb());
            if (n % 10000 == 0) {
                std::fprintf(stderr, "steady_bench: frame %llu, rss %ld kB (anon %ld, file %ld, shmem %ld), received %llu\n",
                             static_cast<unsigned long long>(n), bench::rssKb(), bench::rssKb(0, "RssAnon:"),
                             bench::rssKb(0, "RssFile:"), bench::rssKb(0, "RssShmem:"),
                             static_cast<unsigned long long>(receiver->frameCount()));
            }
        }
        // Counting is switched on here and off at n = 2000, each time before ofApp::update, so the
        // counts cover exactly the main-thread work of frames 1000 to 1999.
        if (n == kWarmup) {
            outcome.rssAt1000 = bench::rssKb();
            outcome.anonAt1000 = bench::rssKb(0, "RssAnon:");
            allochook::setCounting(true);
        } else if (n == kWarmup + kCounted) {
            allochook::setCounting(false);
            outcome.counted = allochook::counts();
        } else if (n > kWarmup + kCounted) {
            // The argument counts frames past the counted window, starting at 1 on frame 2001.
            driveKeys(n - kWarmup - kCounted);
        }
        // The last frame is n = totalFrames - 1: with the default, n = 99,999 records the end
        // figures and frames = 100,000. With totalFrames 2001 this is the same update that stops
        // counting.
        if (n + 1 >= totalFrames) {
            outcome.rssAtEnd = bench::rssKb();
            outcome.anonAtEnd = bench::rssKb(0, "RssAnon:");
            outcome.fileAtEnd = bench::rssKb(0, "RssFile:");
            outcome.shmemAtEnd = bench::rssKb(0, "RssShmem:");
            outcome.frames = n + 1;
            outcome.received = receiver->frameCount();
            ofRequestClose();
        }
        // Runs after the bookkeeping, so a key driven on this frame reaches the application within
        // the same update.
        ofApp::update();
    }

    void exit() override {
        receiver.reset();
        ofApp::exit();
    }

private:
    // A key every 500 frames: z a s d f, then t and b each held for 100 frames.
    void driveKeys(uint64_t n) {
        static const char keys[] = {'z', 'a', 's', 'd', 'f', 't', 'b'};
        // step picks the key and within the frame inside its 500-frame slot: n = 3000 gives step
        // 6, key 'b', pressed now and released at n = 3100; z a s d f get no release here.
        const uint64_t step = n / 500, within = n % 500;
        const char key = keys[step % 7];
        if (within == 0) keyPressed(key);
        if (within == 100 && (key == 't' || key == 'b')) keyReleased(key);
    }

    uint64_t frame = 0;
    std::unique_ptr<testsupport::PipeWireReceiver> receiver;
};

}  // namespace

int main(int argc, char** argv) {
    // A non-numeric argument parses as 0 and is then raised by the clamp below.
    if (argc > 1) totalFrames = std::strtoull(argv[1], nullptr, 10);
    if (totalFrames < kWarmup + kCounted + 1) totalFrames = kWarmup + kCounted + 1;
    // Set up before the window and application exist.
    allochook::init();
    ofSetupOpenGL(1280, 720, OF_WINDOW);
    ofRunApp(new BenchApp);

    // Filled on frame 2000; all counts stay zero if the run closed before then.
    const allochook::Counts& c = outcome.counted;
    std::printf("counted %llu frames: %llu allocations from our code, %llu from libraries, "
                "%llu on other threads\n",
                static_cast<unsigned long long>(kCounted), static_cast<unsigned long long>(c.ours),
                static_cast<unsigned long long>(c.theirs), static_cast<unsigned long long>(c.otherThreads));
    for (const auto& [lib, count] : allochook::theirLibraries())
        std::printf("  from %s: %llu\n", lib.c_str(), static_cast<unsigned long long>(count));
    for (const std::string& s : allochook::firstStacks(true, 3)) std::printf("  ours, first stacks:\n%s", s.c_str());
    for (const std::string& s : allochook::firstStacks(false, 2)) std::printf("  theirs, first stacks:\n%s", s.c_str());
    // Each figure is a count over the 1000 counted frames divided by 1000; met only when our code
    // allocated nothing at all on the main thread.
    bench::result("heap allocations per frame (our code, main thread)",
                  bench::fmt("%.3f", double(c.ours) / kCounted) + " (libraries " +
                      bench::fmt("%.3f", double(c.theirs) / kCounted) + ", other threads " +
                      bench::fmt("%.3f", double(c.otherThreads) / kCounted) + ")",
                  "0", c.ours == 0 ? "met" : "missed");
    // kB to MB. Met when the end figure is at most 60 MB and it grew less than 1 MB since frame
    // 1000, e.g. 40.2 then 40.9 MB.
    const double mb1000 = outcome.rssAt1000 / 1024.0, mbEnd = outcome.rssAtEnd / 1024.0;
    bench::result("resident memory after 1,000 / " + std::to_string(outcome.frames) + " frames",
                  bench::fmt("%.1f", mb1000) + " MB / " + bench::fmt("%.1f", mbEnd) + " MB (peak " +
                      bench::fmt("%.1f", outcome.rssPeak / 1024.0) + "; anonymous " +
                      bench::fmt("%.1f", outcome.anonAt1000 / 1024.0) + " / " + bench::fmt("%.1f", outcome.anonAtEnd / 1024.0) +
                      ", at the end file-backed " + bench::fmt("%.1f", outcome.fileAtEnd / 1024.0) + ", shared " +
                      bench::fmt("%.1f", outcome.shmemAtEnd / 1024.0) + "; " + std::to_string(outcome.received) +
                      " frames received)",
                  "flat, <= 60 MB",
                  outcome.frames == 0 ? "interrupted" : ((mbEnd <= 60 && mbEnd - mb1000 < 1.0) ? "met" : "missed"));
    return 0;
}
