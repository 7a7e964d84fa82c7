#include <gtest/gtest.h>

#include <csignal>

#include "FaultSupport.h"

// The window shrunk to nothing and back. X refuses a size of 0 (BadValue),
// so the smallest window there is 1x1: the program draws and publishes at
// that size, then at 1280x720 again, and never reaches its zero-size line.

namespace {

using namespace std::chrono_literals;
using testsupport::ChildProcess;
using testsupport::PipeWireReceiver;

bool received(const PipeWireReceiver& receiver, int width, int height, std::size_t after = 0) {
    const auto stamps = receiver.frames();
    for (std::size_t i = after; i < stamps.size(); ++i) {
        if (stamps[i].width == width && stamps[i].height == height) return true;
    }
    return false;
}

TEST(Resize, ToNothingAndBackPublishesEachSize) {
    ChildProcess app({testsupport::kBinary});
    ASSERT_TRUE(testsupport::waitForNode("ScreenOutput", 10s));
    const unsigned long window = testsupport::windowOf(app);
    ASSERT_NE(window, 0u);
    testsupport::Screen screen;
    PipeWireReceiver receiver("ScreenOutput", testsupport::kStampsOnly);
    ASSERT_TRUE(testsupport::waitUntil([&] { return received(receiver, 1280, 720); }, 10s));

    screen.resize(window, 0, 0);
    EXPECT_EQ(screen.size(window), std::make_pair(1280, 720));

    screen.resize(window, 1, 1);
    ASSERT_EQ(screen.size(window), std::make_pair(1, 1));
    ASSERT_TRUE(testsupport::waitUntil([&] { return received(receiver, 1, 1); }, 10s));
    // It goes on at 1x1: more frames of that size keep coming.
    const std::size_t atOne = receiver.frames().size();
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(received(receiver, 1, 1, atOne));
    EXPECT_TRUE(app.running());

    screen.resize(window, 1280, 720);
    const std::size_t back = receiver.frames().size();
    ASSERT_TRUE(testsupport::waitUntil([&] { return received(receiver, 1280, 720, back); }, 10s));

    // Sizes in the order received: 1280x720, then 1x1, then 1280x720, nothing else.
    std::vector<std::pair<int, int>> sizes;
    for (const auto& s : receiver.frames()) {
        if (sizes.empty() || sizes.back() != std::make_pair(s.width, s.height)) sizes.emplace_back(s.width, s.height);
    }
    const std::vector<std::pair<int, int>> expected = {{1280, 720}, {1, 1}, {1280, 720}};
    EXPECT_EQ(sizes, expected);

    testsupport::expectRunningThenCleanEnd(app, "", "");
}

// Whether the receiver's last frame has that size.
bool lastIs(const PipeWireReceiver& receiver, int width, int height) {
    const auto frames = receiver.frames();
    return !frames.empty() && frames.back().width == width && frames.back().height == height;
}

// Storms of fifty resizes, back to back or about 20 ms apart, with two
// receivers linked: soon after the last one both get frames of the window's
// final size, and a gst-launch receiver linked beside them still gets
// frames (pipewiresrc asks not to be relinked, so a node made anew would
// lose it). The bound is 1 s, or 20 of the program's frame periods on a
// machine (or a sanitizer build) whose frames take longer than 50 ms: each
// renegotiation of the node's format renegotiates every link, and a link
// that the daemon passes over (left paused, or pipewiresrc left without
// frames) must still catch up.
TEST(Resize, AStormLeavesEveryReceiverOnTheFinalSize) {
    ChildProcess app({testsupport::kBinary});
    ASSERT_TRUE(testsupport::waitForNode("ScreenOutput", 10s));
    const unsigned long window = testsupport::windowOf(app);
    ASSERT_NE(window, 0u);
    testsupport::Screen screen;
    PipeWireReceiver first("ScreenOutput", testsupport::kStampsOnly), second("ScreenOutput", testsupport::kStampsOnly);
    ASSERT_TRUE(testsupport::waitUntil([&] { return lastIs(first, 1280, 720) && lastIs(second, 1280, 720); }, 20s));
    // Prints a line with "chain" for every frame it takes.
    ChildProcess gst(testsupport::gstReceiverArgs(true));
    const auto gstFrames = [&gst] {
        const std::string out = gst.out();
        std::size_t count = 0;
        for (auto at = out.find("chain"); at != std::string::npos; at = out.find("chain", at + 1)) ++count;
        return count;
    };
    ASSERT_TRUE(testsupport::waitUntil([&] { return gstFrames() > 0; }, 20s)) << gst.err();
    ASSERT_TRUE(testsupport::waitUntil([&] { return first.frames().size() >= 30; }, 30s));
    const double periodMs = testsupport::paceOf(first.frames()).meanPeriodMs;
    const auto bound = std::max<std::chrono::milliseconds>(1s, std::chrono::milliseconds(int(20 * periodMs)));
    std::printf("frame period %.1f ms: %lld ms allowed for a storm to settle\n", periodMs,
                static_cast<long long>(bound.count()));

    for (int storm = 0; storm < 10; ++storm) {
        int width = 0, height = 0;
        for (int i = 0; i < 50; ++i) {
            width = 640 + (storm * 131 + i * 37) % 640;
            height = 360 + (storm * 71 + i * 53) % 360;
            screen.resize(window, width, height);
            if (i % 3 == 0) std::this_thread::sleep_for(20ms);
        }
        ASSERT_EQ(screen.size(window), std::make_pair(width, height));
        const auto settled = [&] { return lastIs(first, width, height) && lastIs(second, width, height); };
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(testsupport::waitUntil(settled, bound))
            << "storm " << storm << ": " << width << "x" << height << " not reached; first at "
            << (first.frames().empty() ? 0 : first.frames().back().width) << ", second at "
            << (second.frames().empty() ? 0 : second.frames().back().width);
        const std::size_t gstBefore = gstFrames();
        EXPECT_TRUE(testsupport::waitUntil([&] { return gstFrames() > gstBefore; }, bound))
            << "storm " << storm << ": the gst-launch receiver gets no more frames";
        // Whatever the outcome, the next storm starts from a settled picture.
        testsupport::waitUntil(settled, 10s);
        std::printf("storm %d: both on the final size %lld ms after the last resize\n", storm,
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::steady_clock::now() - start)
                                               .count()));
        first.clear();
        second.clear();
    }
    gst.signal(SIGINT);
    gst.wait(5s);
    testsupport::expectRunningThenCleanEnd(app, "", "");
}

}  // namespace
