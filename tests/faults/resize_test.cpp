#include <gtest/gtest.h>

#include "FaultSupport.h"

// The window shrunk to nothing and back. X refuses a size of 0 (BadValue),
// so the smallest window there is 1x1: the program draws and publishes at
// that size, then at 1280x720 again, and never reaches its zero-size line.

namespace {

using namespace std::chrono_literals;
using testsupport::ChildProcess;

bool received(const PipeWireReceiver& receiver, int width, int height, std::size_t after = 0) {
    const auto stamps = receiver.frames();
    for (std::size_t i = after; i < stamps.size(); ++i) {
        if (stamps[i].width == width && stamps[i].height == height) return true;
    }
    return false;
}

TEST(Resize, ToNothingAndBackPublishesEachSize) {
    ChildProcess app({faults::kBinary});
    ASSERT_TRUE(faults::waitUntil([] { return faults::nodeListed("ScreenOutput"); }, 10s));
    const unsigned long window = faults::windowOf(app.pid);
    ASSERT_NE(window, 0u);
    faults::Screen screen;
    PipeWireReceiver receiver("ScreenOutput", faults::kStampsOnly);
    ASSERT_TRUE(faults::waitUntil([&] { return received(receiver, 1280, 720); }, 10s));

    screen.resize(window, 0, 0);
    EXPECT_EQ(screen.size(window), std::make_pair(1280, 720));

    screen.resize(window, 1, 1);
    ASSERT_EQ(screen.size(window), std::make_pair(1, 1));
    ASSERT_TRUE(faults::waitUntil([&] { return received(receiver, 1, 1); }, 10s));
    // It goes on at 1x1: more frames of that size keep coming.
    const std::size_t atOne = receiver.frames().size();
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(received(receiver, 1, 1, atOne));
    EXPECT_TRUE(app.running());

    screen.resize(window, 1280, 720);
    const std::size_t back = receiver.frames().size();
    ASSERT_TRUE(faults::waitUntil([&] { return received(receiver, 1280, 720, back); }, 10s));

    // Sizes in the order received: 1280x720, then 1x1, then 1280x720, nothing else.
    std::vector<std::pair<int, int>> sizes;
    for (const auto& s : receiver.frames()) {
        if (sizes.empty() || sizes.back() != std::make_pair(s.width, s.height)) sizes.emplace_back(s.width, s.height);
    }
    const std::vector<std::pair<int, int>> expected = {{1280, 720}, {1, 1}, {1280, 720}};
    EXPECT_EQ(sizes, expected);

    faults::expectRunningThenCleanEnd(app, "", "");
}

}  // namespace
