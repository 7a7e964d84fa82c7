#include "FramePacing.h"

#include <cerrno>
#include <ctime>

#include "ofTime.h"

namespace of::kit {

void sleepUntil(int64_t deadlineNanos, bool (*stop)()) {
    timespec until;
    until.tv_sec = time_t(deadlineNanos / 1000000000);
    until.tv_nsec = long(deadlineNanos % 1000000000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR && !(stop && stop())) {
    }
}

void FrameLimiter::setRate(int fps) {
    targetFps = fps > 0 ? fps : 0;
    periodNanos = fps > 0 ? int64_t(1000000000) / fps : 0;
    nextDeadline = monotonicNanos() + periodNanos;
}

void FrameLimiter::wait(bool (*stop)()) {
    if (periodNanos <= 0) return;
    const int64_t now = monotonicNanos();
    // A frame that missed its period waits for the next one to begin as well:
    // presented at once, it would come less than a period before the next.
    // Missed periods are not made up.
    if (now > nextDeadline) nextDeadline += periodNanos * ((now - nextDeadline + periodNanos - 1) / periodNanos);
    sleepUntil(nextDeadline, stop);
    nextDeadline += periodNanos;
}

void FrameRateMeter::reset() {
    measuredFps = 0;
    frameEndCount = 0;
}

void FrameRateMeter::frameEnded(int64_t now) {
    frameEnds[frameEndCount % kFrameEnds] = now;
    ++frameEndCount;
    if (frameEndCount < 2) return;
    uint64_t span = frameEndCount < kFrameEnds ? frameEndCount : kFrameEnds;
    int64_t oldest = frameEnds[(frameEndCount - span) % kFrameEnds];
    if (now > oldest) measuredFps = float(double(span - 1) * 1e9 / double(now - oldest));
}

}  // namespace of::kit
