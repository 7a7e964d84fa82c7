#include <gtest/gtest.h>

#include <string>

#include "ChildProcess.h"
#include "FrameReceiver.h"

// Real X key events (XTEST through xdotool) reaching the real program, and
// what a receiver of its frames sees.

namespace {

using namespace std::chrono_literals;
using testsupport::ChildProcess;
using testsupport::Frame;
using testsupport::runCommand;

const std::string kBinary = std::string(TEST_BIN_DIR) + "/visualizer";

class KeysEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        app = std::make_unique<ChildProcess>(std::vector<std::string>{kBinary});
        // The window is shown after the first frame; focus it so XTEST keys reach it.
        for (int i = 0; i < 200 && window.empty(); i++) {
            window = runCommand("xdotool search --onlyvisible --pid " + std::to_string(app->pid) + " 2>/dev/null");
            if (window.empty()) std::this_thread::sleep_for(50ms);
        }
        ASSERT_FALSE(window.empty());
        window = window.substr(0, window.find('\n'));
        runCommand("xdotool windowfocus --sync " + window + " 2>/dev/null");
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

    static int countPixels(const Frame& f, int x0, int y0, int x1, int y1, bool (*match)(const uint8_t*)) {
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) n += match(f.at(x, y));
        return n;
    }

    std::unique_ptr<ChildProcess> app;
    std::string window;
};

bool barColoured(const uint8_t* p) { return p[1] == 0 && p[0] > 100 && p[3] == 255; }
bool lit(const uint8_t* p) { return p[0] + p[1] + p[2] > 0; }

TEST_F(KeysEndToEnd, KeyAPutsTheBarsOnTheBottomEdge) {
    // At the start layout nothing stands at the bottom left.
    Frame before = testsupport::receiveFrame("ScreenOutput", 1280, 720, 3);
    ASSERT_EQ(before.width, 1280);
    EXPECT_EQ(countPixels(before, 200, 700, 340, 720, barColoured), 0);

    key("key", "a");
    int bars = 0;
    for (int attempt = 0; attempt < 5 && bars == 0; attempt++) {
        Frame after = testsupport::receiveFrame("ScreenOutput", 1280, 720, 3);
        ASSERT_EQ(after.width, 1280);
        bars = countPixels(after, 200, 700, 340, 720, barColoured);
    }
    EXPECT_GT(bars, 0);
}

TEST_F(KeysEndToEnd, HoldingBPublishesEarlierPanelsAndReleasingClearsThem) {
    // Panel 1's violet waveform lies in x 14..217 below (10, 150).
    Frame clear = testsupport::receiveFrame("ScreenOutput", 1280, 720, 3);
    ASSERT_EQ(clear.width, 1280);
    EXPECT_EQ(countPixels(clear, 10, 150, 220, 240, lit), 0);

    key("keydown", "b");
    std::this_thread::sleep_for(300ms);
    Frame trails = testsupport::receiveFrame("ScreenOutput", 1280, 720, 3);
    EXPECT_GT(countPixels(trails, 10, 150, 220, 240, lit), 0);

    key("keyup", "b");
    std::this_thread::sleep_for(100ms);
    Frame cleared = testsupport::receiveFrame("ScreenOutput", 1280, 720, 3);
    EXPECT_EQ(countPixels(cleared, 10, 150, 220, 240, lit), 0);
}

TEST_F(KeysEndToEnd, EscapeQuitsWithStatusZero) {
    key("key", "Escape");
    auto status = app->wait(10s);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(app->err(), "");
}

}  // namespace
