#pragma once
// Time between frames: the sleep to an absolute deadline on the monotonic
// clock, the window's frame limiter built on it, and the measured frame rate.

#include <cstdint>

namespace of::kit {

// Sleeps until deadlineNanos on CLOCK_MONOTONIC (see monotonicNanos()). The
// deadline is absolute, so a loop that adds its period to the last deadline
// keeps its pace however late a wake-up comes. A signal that interrupts the
// sleep ends it early only when stop is given and returns true; otherwise
// the sleep goes on. Any thread; blocks until the deadline.
void sleepUntil(int64_t deadlineNanos, bool (*stop)() = nullptr);

// The window's frame limiter: after a frame's draw, wait() sleeps to the next
// boundary of 1/fps. A frame that overran its period waits for the next
// boundary after now, so no two frames come within one period, and the
// missed periods are not made up.
// Main thread.
class FrameLimiter {
public:
    // fps <= 0: no limit. The first period starts now.
    void setRate(int fps);
    int rate() const { return targetFps; }
    // stop is handed to sleepUntil: a signal ends the wait when it says so.
    void wait(bool (*stop)());

private:
    int targetFps = 0;
    int64_t periodNanos = 0;  // 0: no frame-rate limit
    int64_t nextDeadline = 0;
};

// Frames per second over the last (up to) 32 frame ends. Main thread.
class FrameRateMeter {
public:
    void reset();
    // nowNanos: the monotonic time at which a frame ended.
    void frameEnded(int64_t nowNanos);
    float rate() const { return measuredFps; }

private:
    static constexpr uint64_t kFrameEnds = 32;
    int64_t frameEnds[kFrameEnds] = {};
    uint64_t frameEndCount = 0;
    float measuredFps = 0;
};

}  // namespace of::kit
