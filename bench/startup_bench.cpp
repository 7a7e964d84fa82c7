// Start-up: fork and exec of the real program to its node appearing in the
// PipeWire registry and to the first published frame arriving at a receiver
// that links as soon as the node appears. The daemons are already running.
// Five runs, each program ended by SIGTERM.
//   startup_bench [path-to-visualizer]

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "BenchUtil.h"
#include "ChildProcess.h"
#include "CountingReceiver.h"
#include "ofTime.h"

int main(int argc, char** argv) {
    std::string program = argc > 1 ? argv[1] : "";
    if (program.empty()) {
        char self[4096];
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        if (n <= 0) return 1;
        self[n] = '\0';
        program = std::string(self).substr(0, std::string(self).rfind('/')) + "/visualizer";
    }
    std::vector<double> toNode, toFrame;
    for (int run = 0; run < 5; ++run) {
        testsupport::PipeWireReceiver counter("ScreenOutput", bench::kCounting);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // registry snapshot settled
        const int64_t start = of::kit::monotonicNanos();
        testsupport::ChildProcess app({program});
        const int64_t deadline = start + 10'000'000'000;
        while (counter.firstFrameNanos() == 0 && of::kit::monotonicNanos() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (counter.firstFrameNanos()) {
            toNode.push_back((counter.nodeSeenNanos() - start) / 1e6);
            toFrame.push_back((counter.firstFrameNanos() - start) / 1e6);
            std::printf("run %d: node after %.1f ms, first frame after %.1f ms\n", run, toNode.back(),
                        toFrame.back());
        } else {
            std::printf("run %d: no frame within 10 s\n", run);
        }
        app.signal(SIGTERM);
        app.wait(std::chrono::seconds(10));
    }
    const bench::Stats node = bench::stats(toNode), frame = bench::stats(toFrame);
    bench::result("start-up: exec to node in the registry", bench::fmt("%.1f", node.median) + " ms median (max " +
                  bench::fmt("%.1f", node.max) + ")", "", "");
    bench::result("start-up: exec to first frame received", bench::fmt("%.1f", frame.median) + " ms median (max " +
                  bench::fmt("%.1f", frame.max) + ")", "<= 200 ms",
                  toFrame.empty() ? "no data" : (frame.median <= 200 ? "met" : "missed"));
    return 0;
}
