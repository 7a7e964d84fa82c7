#include <gtest/gtest.h>

#include <memory>

#include "FaultSupport.h"

// A consumer that links to the program's frames and then stops reading (a
// gst-launch receiver, stopped with SIGSTOP while it holds the link): the
// program's frames keep their pace, and another receiver, linked before the
// stall or after it, still gets them, seen through the frame numbers and
// publish times of what it gets.

namespace {

using namespace std::chrono_literals;
using testsupport::ChildProcess;
using testsupport::PipeWireReceiver;

constexpr auto kSpan = 2000ms;

// From a receiver's first frame (waited for with a generous bound), the
// frames it gets over kSpan.
testsupport::Pace paceOf(PipeWireReceiver& receiver) {
    if (!receiver.waitFrames(0, 10s)) return {};
    receiver.clear();
    std::this_thread::sleep_for(kSpan);
    return testsupport::paceOf(receiver.frames());
}

// gst-launch linked to the program's node, then stopped with SIGSTOP right
// after it has its caps: pipewiresrc may still be asking for its own buffer
// params then, so its link can stop mid-negotiation as well as while it reads.
class StoppedGst {
public:
    bool start() {
        gst_ = std::make_unique<ChildProcess>(testsupport::gstReceiverArgs());
        if (!gst_->waitForOutput("GstPipeWireSrc:pipewiresrc0.GstPad:src: caps", 10s)) return false;
        std::this_thread::sleep_for(200ms);
        gst_->signal(SIGSTOP);
        return true;
    }
    ~StoppedGst() {
        if (!gst_) return;
        gst_->signal(SIGCONT);
        gst_->signal(SIGINT);
        gst_->wait(5s);
    }

private:
    std::unique_ptr<ChildProcess> gst_;
};

struct StallCase {
    const char* name;
    bool linksBeforeTheStall;  // the second receiver is there before gst-launch links and stops
};

void PrintTo(const StallCase& c, std::ostream* os) { *os << c.name; }

class StalledConsumer : public testing::TestWithParam<StallCase> {};

TEST_P(StalledConsumer, FramesKeepTheirPaceAndReachTheOtherReceiver) {
    ChildProcess app({testsupport::kBinary});
    ASSERT_TRUE(testsupport::waitForNode("ScreenOutput", 10s));
    testsupport::Pace alone;
    {
        PipeWireReceiver receiver("ScreenOutput", testsupport::kStampsOnly);
        // The first frames after start-up are slow (caches fill, and under
        // the sanitizers much more so): the pace to compare with comes after.
        ASSERT_TRUE(receiver.waitFrames(30, 60s));
        alone = paceOf(receiver);
    }
    ASSERT_GT(alone.frames, 2u);

    StoppedGst stalled;
    std::unique_ptr<PipeWireReceiver> second;
    if (GetParam().linksBeforeTheStall) {
        second = std::make_unique<PipeWireReceiver>("ScreenOutput", testsupport::kStampsOnly);
        ASSERT_TRUE(second->waitFrames(0, 10s));
    }
    ASSERT_TRUE(stalled.start());
    if (!second) second = std::make_unique<PipeWireReceiver>("ScreenOutput", testsupport::kStampsOnly);
    const testsupport::Pace beside = paceOf(*second);

    std::printf("alone: %zu frames, %.2f ms a frame, longest %.2f ms; beside a stalled consumer: %zu frames, "
                "%.2f ms, longest %.2f ms\n",
                alone.frames, alone.meanPeriodMs, alone.longestGapMs, beside.frames, beside.meanPeriodMs,
                beside.longestGapMs);
    // What the other receiver gets: at least half the rate it gets alone.
    ASSERT_GE(double(beside.frames), 0.5 * double(alone.frames)) << "the stalled consumer holds the others back";
    // The program's own pace: as fast as alone, and no frame held back. The
    // software renderer's pace on a shared machine varies, so the bounds are
    // relative to it; a publish that waited on the stalled consumer would
    // stop the frames outright.
    EXPECT_LT(beside.meanPeriodMs, alone.meanPeriodMs * 1.5 + 0.5);
    EXPECT_LT(beside.longestGapMs, alone.meanPeriodMs * 4);

    second.reset();
    testsupport::expectRunningThenCleanEnd(app, "", "");
}

INSTANTIATE_TEST_SUITE_P(Faults, StalledConsumer,
                         testing::Values(StallCase{"SecondLinksAfterTheStall", false},
                                         StallCase{"SecondLinkedBeforeTheStall", true}),
                         [](const testing::TestParamInfo<StallCase>& info) { return std::string(info.param.name); });

}  // namespace
