#include <gtest/gtest.h>

#include <string>

#include "ChildProcess.h"
#include "FrameReceiver.h"
#include "Program.h"

// Real X key events (XTEST through xdotool) reaching the real program, and
// what a receiver of its frames sees.

namespace {

using namespace std::chrono_literals;
using testsupport::ChildProcess;
using testsupport::Frame;
using testsupport::runCommand;

using testsupport::kBinary;

bool barColoured(const testsupport::Pixel& p) { return p[1] == 0 && p[0] > 100 && p[3] == 255; }
bool lit(const testsupport::Pixel& p) { return p[0] + p[1] + p[2] > 0; }

class KeysEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        app = std::make_unique<ChildProcess>(std::vector<std::string>{kBinary});
        // The window is shown after the first frame; focus it so XTEST keys reach it.
        window = testsupport::windowOf(*app);
        ASSERT_NE(window, 0u) << "no window; the program " << (app->running() ? "still runs" : "ended")
                                     << ", stderr: " << app->err();
        runCommand("timeout 10 xdotool windowfocus --sync " + std::to_string(window) + " 2>/dev/null");
    }
    void TearDown() override {
        if (app->running()) {
            app->signal(SIGTERM);
            app->wait(10s);
        }
    }

    void key(const std::string& action, const std::string& name) {
        runCommand("xdotool " + action + " " + name);
    }

    // Receives frames until the count of matching pixels in the rectangle is
    // above zero (or zero); the last count, -1 when no frame came.
    int countUntil(bool wantSome, int x0, int y0, int x1, int y1, bool (*match)(const testsupport::Pixel&)) {
        int n = -1;
        testsupport::waitUntil(
            [&] {
                Frame f = testsupport::receiveFrame("ScreenOutput", 1280, 720, 3);
                if (f.width == 1280) n = countPixels(f, x0, y0, x1, y1, match);
                return n >= 0 && (n > 0) == wantSome;
            },
            30s);
        return n;
    }

    static int countPixels(const Frame& f, int x0, int y0, int x1, int y1, bool (*match)(const testsupport::Pixel&)) {
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) n += match(f.at(x, y));
        return n;
    }

    std::unique_ptr<ChildProcess> app;
    unsigned long window = 0;
};

TEST_F(KeysEndToEnd, KeyAPutsTheBarsOnTheBottomEdge) {
    // At the start layout nothing stands at the bottom left.
    Frame before = testsupport::receiveFrame("ScreenOutput", 1280, 720, 3);
    ASSERT_EQ(before.width, 1280);
    EXPECT_EQ(countPixels(before, 200, 700, 340, 720, barColoured), 0);

    key("key", "a");
    EXPECT_GT(countUntil(true, 200, 700, 340, 720, barColoured), 0);
}

TEST_F(KeysEndToEnd, HoldingBPublishesEarlierPanelsAndReleasingClearsThem) {
    // Panel 1's violet waveform lies in x 14..217 below (10, 150).
    Frame clear = testsupport::receiveFrame("ScreenOutput", 1280, 720, 3);
    ASSERT_EQ(clear.width, 1280);
    EXPECT_EQ(countPixels(clear, 10, 150, 220, 240, lit), 0);

    key("keydown", "b");
    EXPECT_GT(countUntil(true, 10, 150, 220, 240, lit), 0);

    key("keyup", "b");
    EXPECT_EQ(countUntil(false, 10, 150, 220, 240, lit), 0);
}

TEST_F(KeysEndToEnd, EscapeQuitsWithStatusZero) {
    key("key", "Escape");
    auto status = app->wait(10s);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(app->err(), "");
}

}  // namespace
