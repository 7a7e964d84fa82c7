// Links to a PipeWire video node by name and prints, once a second, the
// frames received so far: "frames N". Ends on SIGTERM/SIGINT.
//   frame_counter [node-name]

#include <csignal>
#include <cstdio>
#include <thread>

#include "CountingReceiver.h"

namespace {
volatile std::sig_atomic_t stop = 0;
void onSignal(int) { stop = 1; }
}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    testsupport::PipeWireReceiver counter(argc > 1 ? argv[1] : "ScreenOutput", bench::kCounting);
    if (!counter.connected()) {
        std::fprintf(stderr, "frame_counter: no PipeWire daemon\n");
        return 1;
    }
    while (!stop) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        std::printf("frames %llu\n", static_cast<unsigned long long>(counter.frameCount()));
        std::fflush(stdout);
    }
    return 0;
}
