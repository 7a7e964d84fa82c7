#include "SilentSink.h"

#include "Mixer.h"

#include <cerrno>
#include <time.h>

namespace of::kit {

namespace {

int64_t monotonicNanos() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

}  // namespace

SilentSink::SilentSink(Mixer& mixer, int framesPerBuffer, bool watching)
    : mixer_(mixer), frames_(framesPerBuffer), buffer_(static_cast<size_t>(framesPerBuffer) * 2),
      watching_(watching) {
    thread_ = std::thread([this] { run(); });
}

SilentSink::~SilentSink() {
    running_.store(false, std::memory_order_relaxed);
    thread_.join();
}

double SilentSink::latencySeconds() const { return static_cast<double>(frames_) / mixer_.rate(); }

// The sink's thread; blocks only in its sleep. Deadlines count from the
// start in whole buffers, in standby too, so the pace never drifts however
// late a wake-up comes: a late buffer is made up at once.
void SilentSink::run() {
    constexpr auto kStallNanos = static_cast<int64_t>(kStallSeconds * 1e9);
    const int64_t startNanos = monotonicNanos();
    int64_t frames = 0;
    uint64_t seenPulls = 0;
    int64_t lastPullNanos = startNanos;
    bool armed = false;  // the output has pulled at least once
    bool standing = false, stall = false;
    while (running_.load(std::memory_order_relaxed)) {
        const uint64_t pulls = mixer_.outputPulls();
        const int64_t now = monotonicNanos();
        if (!watching_.load(std::memory_order_acquire)) {
            standing = true;
            stall = false;
        } else if (pulls != seenPulls) {
            seenPulls = pulls;
            lastPullNanos = now;
            armed = true;
            standing = stall = false;
        } else if (armed && !standing && now - lastPullNanos >= kStallNanos) {
            // Only from standby: a stand-in for no output goes on until the
            // output's first pull without turning into a stall.
            standing = stall = true;
        }
        coveringStall_.store(stall, std::memory_order_release);
        standingIn_.store(standing, std::memory_order_release);
        if (standing) mixer_.render(buffer_.data(), frames_, Mixer::Puller::StandIn);

        frames += frames_;
        const int64_t due = startNanos + frames * 1000000000 / mixer_.rate();
        const timespec deadline{static_cast<time_t>(due / 1000000000), static_cast<long>(due % 1000000000)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {}
    }
}

}  // namespace of::kit
