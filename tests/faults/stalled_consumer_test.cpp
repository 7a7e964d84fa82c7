#include <gtest/gtest.h>

#include "FaultSupport.h"

// A consumer that links to the program's frames and then stops reading (a
// gst-launch receiver, stopped with SIGSTOP while it holds the link): the
// program's frames keep their pace, seen through a second receiver that
// reads the frame numbers and publish times of what it gets.

namespace {

using namespace std::chrono_literals;
using testsupport::ChildProcess;

// The frames one receiver gets over `span`, from a quarter second after it linked.
faults::Pace paceOver(std::chrono::milliseconds span) {
    PipeWireReceiver receiver("ScreenOutput", faults::kStampsOnly);
    std::this_thread::sleep_for(250ms);
    receiver.clear();
    std::this_thread::sleep_for(span);
    return faults::paceOf(receiver.frames());
}

TEST(StalledConsumer, FramesKeepTheirPace) {
    ChildProcess app({faults::kBinary});
    ASSERT_TRUE(faults::waitUntil([] { return faults::nodeListed("ScreenOutput"); }, 10s));
    const faults::Pace alone = paceOver(1500ms);
    std::printf("alone: %zu frames, %.2f ms a frame, longest %.2f ms\n", alone.frames, alone.meanPeriodMs, alone.longestGapMs);
    ASSERT_GT(alone.frames, 10u);

    ChildProcess stalled({testsupport::runCommand("printf %s \"$(command -v stdbuf)\""), "-oL", "gst-launch-1.0", "-v",
                          "pipewiresrc", "target-object=ScreenOutput", "!", "video/x-raw,format=BGRA", "!",
                          "fakesink"});
    ASSERT_TRUE(stalled.waitForOutput("GstPipeWireSrc:pipewiresrc0.GstPad:src: caps", 10s)) << stalled.err();
    std::this_thread::sleep_for(200ms);
    stalled.signal(SIGSTOP);
    const faults::Pace beside = paceOver(2000ms);
    stalled.signal(SIGCONT);
    stalled.signal(SIGINT);
    stalled.wait(5s);

    std::printf("alone: %zu frames, %.2f ms a frame, longest %.2f ms; beside a stalled consumer: %zu frames, "
                "%.2f ms, longest %.2f ms\n",
                alone.frames, alone.meanPeriodMs, alone.longestGapMs, beside.frames, beside.meanPeriodMs,
                beside.longestGapMs);
    // The program's own pace: as fast as alone, and no frame held back. The
    // software renderer's own pace varies, so the bounds are relative to it.
    EXPECT_LT(beside.meanPeriodMs, alone.meanPeriodMs * 1.25 + 0.5);
    EXPECT_LT(beside.longestGapMs, alone.meanPeriodMs * 4);
    // What the other receiver gets: frames keep flowing at a comparable rate
    // (the stalled consumer holds some of the shared buffers, so a few drop).
    EXPECT_GT(double(beside.frames) / 2.0, 0.5 * double(alone.frames) / 1.5);

    faults::expectRunningThenCleanEnd(app, "", "");
}

}  // namespace
