#include "SilentSink.h"

#include "Mixer.h"

#include <time.h>

namespace of::kit {

SilentSink::SilentSink(Mixer& mixer, int framesPerBuffer)
    : mixer_(mixer), frames_(framesPerBuffer), buffer_(static_cast<size_t>(framesPerBuffer) * 2) {
    thread_ = std::thread([this] { run(); });
}

SilentSink::~SilentSink() {
    running_.store(false, std::memory_order_relaxed);
    thread_.join();
}

double SilentSink::latencySeconds() const { return static_cast<double>(frames_) / mixer_.rate(); }

// The sink's thread; blocks only in its sleep. Deadlines count from the
// start in whole frames, so the pace never drifts however late a wake-up comes.
void SilentSink::run() {
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    const int64_t startNanos = int64_t{start.tv_sec} * 1000000000 + start.tv_nsec;
    int64_t frames = 0;
    while (running_.load(std::memory_order_relaxed)) {
        mixer_.render(buffer_.data(), frames_);
        frames += frames_;
        const int64_t due = startNanos + frames * 1000000000 / mixer_.rate();
        const timespec deadline{static_cast<time_t>(due / 1000000000), static_cast<long>(due % 1000000000)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {}
    }
}

}  // namespace of::kit
