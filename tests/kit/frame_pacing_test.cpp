// The sleep to a deadline, the window's frame limiter and the measured rate.
// Times are only bounded from below where the machine's load could stretch them.

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <csignal>
#include <thread>
#include <vector>

#include "FramePacing.h"
#include "ofTime.h"

namespace {

constexpr int64_t kMs = 1000000;

void onSignal(int) {}

// Sends SIGUSR1 to the calling thread every few milliseconds until destroyed,
// so that a sleep on that thread is interrupted again and again.
class SignalStorm {
public:
    SignalStorm() : target(pthread_self()) {
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGUSR1, &action, &previous);
        sender = std::thread([this] {
            while (!done) {
                pthread_kill(target, SIGUSR1);
                ++sent;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    ~SignalStorm() {
        done = true;
        sender.join();
        sigaction(SIGUSR1, &previous, nullptr);
    }
    std::atomic<int> sent{0};

private:
    pthread_t target;
    struct sigaction previous {};
    std::atomic<bool> done{false};
    std::thread sender;
};

std::atomic<int> stopCalls{0};
bool stopOnThirdSignal() { return ++stopCalls >= 3; }

}  // namespace

TEST(SleepUntil, SleepsThroughSignalsWithoutAStop) {
    const int64_t deadline = of::kit::monotonicNanos() + 150 * kMs;
    SignalStorm storm;
    while (storm.sent < 1) std::this_thread::yield();
    of::kit::sleepUntil(deadline);
    EXPECT_GE(of::kit::monotonicNanos(), deadline);
}

TEST(SleepUntil, EndsEarlyOnceTheStopSaysSo) {
    // Far away: only the stop can end this sleep within the test's time.
    const int64_t deadline = of::kit::monotonicNanos() + 60000 * kMs;
    stopCalls = 0;
    SignalStorm storm;
    of::kit::sleepUntil(deadline, stopOnThirdSignal);
    EXPECT_LT(of::kit::monotonicNanos(), deadline);
    EXPECT_EQ(stopCalls, 3);
}

TEST(FrameLimiter, MissedPeriodsAreNotMadeUp) {
    of::kit::FrameLimiter limiter;
    limiter.setRate(100);
    EXPECT_EQ(limiter.rate(), 100);
    // A frame that takes five and a half periods.
    of::kit::sleepUntil(of::kit::monotonicNanos() + 55 * kMs);
    const int64_t stallEnd = of::kit::monotonicNanos();
    // The first wait sleeps to the next boundary after now (at 60 ms), so the
    // late frame does not come within a period of the next; each later one
    // sleeps a period more. Made-up periods would let all five frames through
    // at once, in a burst; a late frame let through at once would end at 34 ms.
    for (int i = 0; i < 5; ++i) limiter.wait(nullptr);
    EXPECT_GE(of::kit::monotonicNanos() - stallEnd, 40 * kMs);
}

struct RateCase {
    const char* name;
    std::vector<int64_t> gapsMs;  // between consecutive frame ends
    float expected;
};

void PrintTo(const RateCase& c, std::ostream* os) { *os << c.name; }

class FrameRateMeterCases : public ::testing::TestWithParam<RateCase> {};

TEST_P(FrameRateMeterCases, MeasuresOverTheLastFrames) {
    of::kit::FrameRateMeter meter;
    int64_t now = 1000 * kMs;
    meter.frameEnded(now);
    for (int64_t gap : GetParam().gapsMs) meter.frameEnded(now += gap * kMs);
    EXPECT_NEAR(meter.rate(), GetParam().expected, 1e-3);
}

std::vector<int64_t> gaps(std::initializer_list<std::pair<int, int64_t>> runs) {
    std::vector<int64_t> out;
    for (auto [count, ms] : runs) out.insert(out.end(), count, ms);
    return out;
}

const RateCase kRateCases[] = {
    {"OneFrameIsNoRateYet", {}, 0},
    {"TwoFrames", {10}, 100},
    {"SteadyFrames", gaps({{9, 10}}), 100},
    // Only the last 32 frame ends count: 31 gaps of 20 ms after many of 10 ms.
    {"OlderFramesDropOut", gaps({{100, 10}, {31, 20}}), 50},
    {"AStallInsideTheWindowCounts", gaps({{30, 10}, {1, 290}}), 31 / 0.59f},
};

INSTANTIATE_TEST_SUITE_P(FrameRateMeter, FrameRateMeterCases, ::testing::ValuesIn(kRateCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FrameRateMeter, ResetStartsOver) {
    of::kit::FrameRateMeter meter;
    meter.frameEnded(0);
    meter.frameEnded(10 * kMs);
    meter.reset();
    EXPECT_EQ(meter.rate(), 0);
    meter.frameEnded(100 * kMs);
    EXPECT_EQ(meter.rate(), 0);  // the frames before the reset are gone
    meter.frameEnded(150 * kMs);
    EXPECT_FLOAT_EQ(meter.rate(), 20);
}
