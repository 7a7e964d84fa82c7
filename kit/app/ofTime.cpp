/*
 * Elapsed time is monotonic time minus a start mark, set lazily by the first reader or by a reset;
 * tests can replace it with a fixed value.
 */
#include "ofTime.h"

#include <time.h>

#include <atomic>

namespace {
// Atomic: the clock may be read from any thread while the main thread resets it.
std::atomic<int64_t> startNanos{-1};
std::atomic<const double*> testClock{nullptr};

int64_t start() {
    int64_t s = startNanos.load();
    if (s < 0) {
        int64_t now = of::kit::monotonicNanos();
        // If another thread set the mark first, the failed exchange loads its value into s, so
        // every reader agrees on one start.
        if (startNanos.compare_exchange_strong(s, now)) s = now;
    }
    return s;
}

double elapsedSeconds() {
    if (const double* seconds = testClock.load()) return *seconds;
    return double(of::kit::monotonicNanos() - start()) * 1e-9;
}
}  // namespace

namespace of::kit {
int64_t monotonicNanos() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
void setTestClock(const double* seconds) { testClock = seconds; }
}  // namespace of::kit

float ofGetElapsedTimef() { return float(elapsedSeconds()); }
// Truncates: 1.2345 s reads as 1234 ms.
uint64_t ofGetElapsedTimeMillis() { return uint64_t(elapsedSeconds() * 1e3); }
uint64_t ofGetElapsedTimeMicros() { return uint64_t(elapsedSeconds() * 1e6); }
void ofResetElapsedTimeCounter() { startNanos = of::kit::monotonicNanos(); }
