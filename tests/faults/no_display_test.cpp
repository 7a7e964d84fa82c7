#include <gtest/gtest.h>

#include <filesystem>

#include "FaultSupport.h"

// Without a display the program says so in one line and ends with status 1,
// before it touches sound or PipeWire (the kit's own test app has the same
// check; this is the real program with its static set-up).

namespace {

using namespace std::chrono_literals;
using testsupport::ChildProcess;

// A display number with no server behind it.
std::string absentDisplay() {
    for (int n = 900;; ++n) {
        if (!std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)) &&
            !std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock"))
            return ":" + std::to_string(n);
    }
}

struct NoDisplayCase {
    const char* name;
    std::string display;  // empty: DISPLAY unset
    std::string reason;   // GLFW's words after the kit's prefix
};

void PrintTo(const NoDisplayCase& c, std::ostream* os) { *os << c.name; }

class NoDisplay : public testing::TestWithParam<NoDisplayCase> {};

TEST_P(NoDisplay, OneFatalLineNothingOnStdoutStatusOne) {
    const NoDisplayCase& c = GetParam();
    ChildProcess app({testsupport::kBinary}, {"DISPLAY=" + c.display, "WAYLAND_DISPLAY="});
    const auto status = app.wait(10s);
    ASSERT_TRUE(status.has_value()) << "still running without a display";
    EXPECT_EQ(*status, 1);
    EXPECT_EQ(app.termSignal, 0);
    EXPECT_EQ(app.err(), "[ fatal ] ofAppGLFWWindow: could not create the window: X11: " + c.reason + "\n");
    EXPECT_EQ(app.out(), "");
}

const std::string kAbsent = absentDisplay();

INSTANTIATE_TEST_SUITE_P(
    Faults, NoDisplay,
    testing::Values(NoDisplayCase{"Unset", "", "The DISPLAY environment variable is missing"},
                    NoDisplayCase{"NoServer", kAbsent, "Failed to open display " + kAbsent}),
    [](const testing::TestParamInfo<NoDisplayCase>& info) { return std::string(info.param.name); });

}  // namespace
