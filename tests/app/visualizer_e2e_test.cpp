#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ChildProcess.h"
#include "FrameReceiver.h"
#include "Program.h"
#include "Registry.h"

// The real program in the headless session: what a user and a receiver see.

namespace {

using namespace std::chrono_literals;
using testsupport::ChildProcess;
using testsupport::runCommand;

using testsupport::CopyWithoutData;
using testsupport::kBinary;

bool waitForNode(const std::string& name, bool present, std::chrono::milliseconds deadline) {
    return testsupport::waitUntil([&] { return testsupport::nodeListed(name) == present; }, deadline, 50ms);
}

TEST(Visualizer, StartsQuietlyPublishesAndEndsOnEachSignal) {
    for (int sig : {SIGTERM, SIGINT, SIGQUIT, SIGHUP, SIGABRT}) {
        SCOPED_TRACE(strsignal(sig));
        ChildProcess app({kBinary});
        ASSERT_TRUE(waitForNode("ScreenOutput", true, 30s));
        app.signal(sig);
        auto status = app.wait(10s);
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(*status, 0);
        EXPECT_EQ(app.err(), "");
        EXPECT_EQ(app.out(), "");
        EXPECT_TRUE(waitForNode("ScreenOutput", false, 30s));
    }
}

TEST(Visualizer, TwoSignalsTogetherEndItOnce) {
    ChildProcess app({kBinary});
    ASSERT_TRUE(waitForNode("ScreenOutput", true, 30s));
    app.signal(SIGTERM);
    app.signal(SIGINT);
    auto status = app.wait(10s);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(app.err(), "");
}

TEST(Visualizer, MissingDataFolderGivesTwoErrorLinesAndRunsOn) {
    const CopyWithoutData copy;
    const std::string data = copy.dataFolder();
    ChildProcess app({copy.binary()});
    ASSERT_TRUE(waitForNode("ScreenOutput", true, 30s));
    EXPECT_EQ(app.err(), "[ error ] ofFmodSoundPlayer: loadSound(): could not load \"" + data +
                             "glitchloop01.wav\"\n"
                             "[ error ] ofFmodSoundPlayer: loadSound(): could not load \"" + data +
                             "glitchT2.wav\"\n");
    EXPECT_TRUE(app.running());
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait(10s), 0);
}

TEST(Visualizer, ReceivedFrameShowsTheSilentSpectrumAndNoPanel) {
    const CopyWithoutData copy;
    ChildProcess app({copy.binary()});
    ASSERT_TRUE(waitForNode("ScreenOutput", true, 30s));
    testsupport::Frame frame = testsupport::receiveFrame("ScreenOutput", 1280, 720, 5);
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait(10s), 0);
    ASSERT_EQ(frame.width, 1280);

    // Uncovered pixels: the cleared black, its alpha blended once with the veil.
    for (auto [x, y] : {std::pair{5, 5}, {640, 30}, {1270, 710}, {100, 700}}) {
        const testsupport::Pixel p = frame.at(x, y);
        EXPECT_EQ(p[0], 0);
        EXPECT_EQ(p[1], 0);
        EXPECT_EQ(p[2], 0);
        EXPECT_EQ(p[3], 254) << x << "," << y;
    }
    // The triangles of a silent spectrum fan out from (350, 400): translucent
    // red-to-violet, no green.
    const testsupport::Pixel tri = frame.at(380, 450);
    EXPECT_GT(int(tri[0]) + int(tri[2]), 60);
    EXPECT_EQ(tri[1], 0);
    // The silent lines run from the base line y = 550 up to (803.6, 400);
    // the first line starts at (800, 550), dark red (30, 0, 100).
    bool lineFound = false;
    for (int y = 470; y <= 480 && !lineFound; y++) {
        for (int x = 798; x <= 806; x++) {
            const testsupport::Pixel p = frame.at(x, y);
            if (p[2] > 40 && p[1] == 0) lineFound = true;
        }
    }
    EXPECT_TRUE(lineFound);
    // Panels draw after the publish: the waveform panel's area at (10, 150) is black.
    int lit = 0;
    for (int y = 150; y < 250; y++) {
        for (int x = 10; x < 220; x++) lit += frame.at(x, y)[0] + frame.at(x, y)[1] + frame.at(x, y)[2] > 0;
    }
    EXPECT_EQ(lit, 0);
}

// What the user sees: the panels over the picture, in a screenshot of the screen.
TEST(Visualizer, WindowShowsTheFivePanelsAndNothingOfTheirFrames) {
    const CopyWithoutData copy;
    ChildProcess app({copy.binary()});
    ASSERT_NE(testsupport::windowOf(app), 0u) << app.err();
    const int width = 1920;  // the headless screen; the window sits at its top-left corner
    std::string bytes;
    auto count = [&](int x0, int y0, int x1, int y1, auto match) {
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) {
                const auto* p = reinterpret_cast<const uint8_t*>(&bytes[(size_t(y) * width + x) * 4]);
                n += match(int(p[0]), int(p[1]), int(p[2]));
            }
        return n;
    };
    auto near = [](int a, int b) { return std::abs(a - b) <= 12; };
    auto violet = [&](int r, int g, int b) { return near(r, 200) && g < 12 && near(b, 255); };
    auto red = [&](int r, int g, int b) { return near(r, 255) && g < 12 && b < 12; };
    auto green = [&](int r, int g, int b) { return r < 12 && near(g, 255) && b < 12; };
    auto dimmedGrey = [&](int r, int g, int b) { return near(r, 91) && near(g, 91) && near(b, 91); };
    auto white = [&](int r, int g, int b) { return r > 200 && g > 200 && b > 200; };
    auto anything = [](int r, int g, int b) { return r + g + b > 0; };

    // Panel 1's violet line and panel 2's red line, each a thin curve; panel
    // 3's green area fills much of its 203 x 64 box; panel 4's grey area shows
    // dimmed through the moving graph's translucent black back, with the
    // graph's white line over it.
    auto panelsShow = [&] {
        return count(14, 150, 218, 240, violet) > 150 && count(1104, 450, 1280, 540, red) > 120 &&
               count(14, 450, 218, 540, green) > 203 * 64 / 4 &&
               count(1104, 200, 1280, 290, dimmedGrey) > 176 * 64 / 8 && count(1104, 200, 1280, 290, white) > 20;
    };
    // The window is mapped before its first frames reach the screen: take
    // screenshots until the panels show, as long as that may take.
    const std::string file = testsupport::tempPath("screen.rgba");
    testsupport::waitUntil(
        [&] {
            runCommand("import -window root -depth 8 rgba:" + file);
            bytes = testsupport::readFile(file);
            return bytes.size() >= size_t(width) * 1080 * 4 && panelsShow();
        },
        30s);
    unlink(file.c_str());
    app.signal(SIGTERM);
    EXPECT_EQ(app.wait(10s), 0);
    ASSERT_GE(bytes.size(), size_t(width) * 1080 * 4);

    EXPECT_TRUE(panelsShow()) << "violet " << count(14, 150, 218, 240, violet) << ", red "
                              << count(1104, 450, 1280, 540, red) << ", green " << count(14, 450, 218, 540, green)
                              << ", grey " << count(1104, 200, 1280, 290, dimmedGrey) << ", white "
                              << count(1104, 200, 1280, 290, white);
    // No panel background, frame or text: the margins around the widgets stay black.
    EXPECT_EQ(count(10, 150, 221, 154, anything), 0);
    // (the 1.5-pixel waveform line may touch x = 13 beside its first sample at x = 14)
    EXPECT_EQ(count(10, 150, 13, 361, anything), 0);
    EXPECT_EQ(count(10, 450, 14, 661, anything), 0);
    // The window ends at x = 1280: what the right-hand panels draw beyond it is cut off.
    EXPECT_EQ(count(1280, 150, 1340, 560, anything), 0);
}

}  // namespace
