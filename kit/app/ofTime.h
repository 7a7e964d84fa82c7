#pragma once
// The kit's clock: seconds on a monotonic clock since ofSetupOpenGL (or since
// the first read, where no window was set up).

#include <cstdint>

float ofGetElapsedTimef();
uint64_t ofGetElapsedTimeMillis();
uint64_t ofGetElapsedTimeMicros();
void ofResetElapsedTimeCounter();

namespace of::kit {
// Tests only: while set, the clock reads *seconds instead of the monotonic clock.
void setTestClock(const double* seconds);
// Nanoseconds on the monotonic clock (CLOCK_MONOTONIC).
int64_t monotonicNanos();
}  // namespace of::kit
