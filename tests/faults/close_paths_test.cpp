#include <gtest/gtest.h>

#include <functional>

#include "FaultSupport.h"

// Ways to close the real program that its other tests leave out: the close
// button (WM_DELETE_WINDOW, as a window manager sends it) and every kind of
// close request at once. The program prints nothing, so "exit ran once" is
// seen from outside: status 0, no output, the node gone; a second exit would
// delete the panels twice, which glibc's checking allocator (preloaded here)
// turns into an abort.

namespace {

using namespace std::chrono_literals;
using testsupport::ChildProcess;

struct ClosePath {
    const char* name;
    std::function<void(testsupport::Screen&, unsigned long window, ChildProcess&)> close;
};

void PrintTo(const ClosePath& c, std::ostream* os) { *os << c.name; }

// Under AddressSanitizer a double delete is caught already, and glibc's
// checking allocator must not replace the sanitizer's.
const std::vector<std::string> kCheckingAllocator =
    testsupport::kUnderAddressSanitizer
        ? std::vector<std::string>{}
        : std::vector<std::string>{"LD_PRELOAD=libc_malloc_debug.so.0", "GLIBC_TUNABLES=glibc.malloc.check=3"};

class CloseOnce : public testing::TestWithParam<ClosePath> {};

TEST_P(CloseOnce, EndsWithStatusZeroAndTheNodeGoes) {
    ChildProcess app({testsupport::kBinary}, kCheckingAllocator);
    ASSERT_TRUE(testsupport::waitForNode("ScreenOutput", 10s));
    const unsigned long window = testsupport::windowOf(app);
    ASSERT_NE(window, 0u);
    testsupport::Screen screen;

    GetParam().close(screen, window, app);
    const auto status = app.wait(10s);
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(app.termSignal, 0);
    EXPECT_EQ(app.out(), "");
    EXPECT_EQ(app.err(), "");
    EXPECT_TRUE(testsupport::waitUntil([] { return !testsupport::nodeListed("ScreenOutput"); }, 5s));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CloseOnce,
    testing::Values(
        ClosePath{"CloseButton", [](testsupport::Screen& s, unsigned long w, ChildProcess&) { s.sendCloseButton(w); }},
        ClosePath{"EveryRequestInOneFrame",
                  [](testsupport::Screen& s, unsigned long w, ChildProcess& app) {
                      s.sendCloseButton(w);
                      s.sendKey(w, "Escape");
                      for (int sig : {SIGTERM, SIGINT, SIGQUIT, SIGHUP, SIGABRT}) app.signal(sig);
                  }}),
    [](const testing::TestParamInfo<ClosePath>& info) { return std::string(info.param.name); });

}  // namespace
