/*
 * Runs the real application object in a headless window and checks set-up state, one frame's
 * update and draw, the keyboard presets, the panels' event registrations, exit's cleanup and,
 * through a mixer pulled by hand, the sample swap on key t. The fixture builds a fresh object and
 * runs setup before each test, and calls exit and then deletes it after. frame() runs update
 * before draw, because draw reads the bands that update fetches. A linker wrap records each
 * publish of the frame server together with the server's name at that moment.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include <filesystem>
#include <map>

#include "RecordingRenderer.h"
#include "SoundSystem.h"
#include "TempFolder.h"
#include "ofApp.h"
#include "ofFrameCapture.h"

// Set-up, the frame cycle and the key presets of the real application object,
// in a real window of the headless session.

// Each publish of the application's server, with the server's name at that
// moment. The linker sends the application's calls through here (--wrap in
// CMakeLists.txt): a node published unnamed and renamed at once never
// reaches PipeWire's registry, so no receiver could tell.
std::vector<std::string> publishedNames;
// The mangled name is ofxSyphonServer::publishScreen(); __real_ reaches the library's own function
// behind the wrap.
extern "C" void __real__ZN15ofxSyphonServer13publishScreenEv(ofxSyphonServer* server);
// The name is recorded before forwarding, so the list shows the name the node had when published.
extern "C" void __wrap__ZN15ofxSyphonServer13publishScreenEv(ofxSyphonServer* server) {
    publishedNames.push_back(server->getName());
    __real__ZN15ofxSyphonServer13publishScreenEv(server);
}

namespace {

using Layout = std::array<float, 12>;  // scale, x, y for slots 1..4

// Flattens the twelve slot fields in slot order, so one array comparison checks the whole layout.
Layout layoutOf(const ofApp& app) {
    return {app.scale1, app.translateX1, app.translateY1, app.scale2, app.translateX2, app.translateY2,
            app.scale3, app.translateX3, app.translateY3, app.scale4, app.translateX4, app.translateY4};
}

// Scale 1 in every slot, with translations (400, 120), (800, 100), (800, 400) and (350, 400).
const Layout kSetupLayout = {1, 400, 120, 1, 800, 100, 1, 800, 400, 1, 350, 400};

class AppTest : public ::testing::Test {
protected:
    // The data folder is set first, so that setup finds the samples; one window serves every test
    // in the suite.
    static void SetUpTestSuite() {
        of::kit::setDataFolder(std::string(TEST_BIN_DIR) + "/data");
        ofSetupOpenGL(1280, 720, OF_WINDOW);
    }

    void SetUp() override {
        // A background unlike set-up's, so that only set-up's own can make it black.
        ofBackground(90, 160, 30, 128);
        // Cleared so each test sees only the publishes from its own set-up.
        publishedNames.clear();
        app = new ofApp();
        app->setup();
    }
    void TearDown() override {
        app->exit();
        delete app;
        // Key b switches automatic clearing off; restoring it keeps the next test from starting
        // with it off.
        ofSetBackgroundAuto(true);
    }

    void frame() {
        app->update();
        app->draw();
    }

    ofApp* app = nullptr;
};

TEST_F(AppTest, SetupGivesTheStartState) {
    EXPECT_EQ(layoutOf(*app), kSetupLayout);
    // bandCount is already 56, but bands stays null until the first update fetches the array.
    EXPECT_EQ(app->bandCount, 56);
    EXPECT_EQ(app->bands, nullptr);
    EXPECT_EQ(ofGetTargetFrameRate(), 120);
    EXPECT_EQ(ofGetBackgroundColor(), ofColor(0, 0, 0, 255));
    EXPECT_TRUE(ofGetBackgroundAuto());
    // ... and set-up's clear left the whole frame opaque black.
    std::vector<uint8_t> pixels(size_t(ofGetWidth()) * ofGetHeight() * 4);
    // Reads back the whole frame as RGBA, four bytes per pixel, rows of width * 4 bytes.
    ASSERT_TRUE(of::kit::readFramePixels(pixels.data(), ofGetWidth(), ofGetHeight(), size_t(ofGetWidth()) * 4,
                                         of::kit::PixelOrder::RGBA));
    // Counts pixels that differ from opaque black in any channel.
    size_t notBlack = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
        notBlack += pixels[i] != 0 || pixels[i + 1] != 0 || pixels[i + 2] != 0 || pixels[i + 3] != 255;
    EXPECT_EQ(notBlack, 0u);

    ASSERT_NE(app->noiseBuffer, nullptr);
    // Spot values of set-up's noise, then a range check over all 256 samples with both ends
    // excluded.
    for (int i : {0, 100, 200}) EXPECT_EQ(app->noiseBuffer[i], 0.5f) << i;
    EXPECT_NEAR(app->noiseBuffer[1], 0.510f, 0.001f);
    for (int i = 0; i < 256; i++) {
        EXPECT_GT(app->noiseBuffer[i], 0.0f);
        EXPECT_LT(app->noiseBuffer[i], 1.0f);
    }

    for (auto* canvas : {app->waveformCanvas, app->waveformCanvas2, app->spectrumCanvas, app->spectrumCanvas2,
                         app->graphCanvas}) {
        EXPECT_NE(canvas, nullptr);
    }
    EXPECT_NE(app->movingGraph, nullptr);
    EXPECT_EQ(app->syphonServer.getName(), "ScreenOutput");
    // Exactly one publish, and it already carried the final name.
    EXPECT_EQ(publishedNames, std::vector<std::string>{"ScreenOutput"});  // named before its one publish

    // The loop sounds from set-up onward, while the second sample is loaded but waits for key t.
    EXPECT_TRUE(app->loopSound.isLoaded());
    EXPECT_TRUE(app->loopSound.isPlaying());
    EXPECT_TRUE(app->glitchSound.isLoaded());
    EXPECT_FALSE(app->glitchSound.isPlaying());
}

TEST_F(AppTest, UpdateRefreshesNoiseAndFetchesTheSpectrum) {
    double now = 3.25;  // the clock stands still, so each sample's time is known
    of::kit::setTestClock(&now);
    frame();
    of::kit::setTestClock(nullptr);
    ASSERT_NE(app->bands, nullptr);
    EXPECT_EQ(app->bands, ofSoundGetSpectrum(56));  // the kit's one array
    for (int i = 0; i < 56; i++) {
        EXPECT_GE(app->bands[i], 0.0f);
        EXPECT_LE(app->bands[i], 1.0f);
    }
    // Two-dimensional noise over (position, time), in that order; nearly
    // every sample tells it from (time, position).
    int ordered = 0;
    for (int i = 0; i < 256; i++) {
        // Position i / 100 is computed in double and then narrowed to float, so the comparison can
        // be exact.
        const float x = static_cast<float>(i / 100.0);
        EXPECT_EQ(app->noiseBuffer[i], ofNoise(x, 3.25f)) << i;
        ordered += ofNoise(x, 3.25f) != ofNoise(3.25f, x);
    }
    // More than 200 of the 256 samples must differ between the two argument orders, so swapped
    // arguments cannot pass by chance.
    EXPECT_GT(ordered, 200);
}

// One frame's drawing: the veil under everything, then bars, circles, lines
// and triangles, each under its own translation and scale.
TEST_F(AppTest, DrawPutsTheVeilUnderTheFourSlotsInOrder) {
    // update runs first, so bands holds the fetched array when draw reads it.
    app->update();
    // A distinct scale per slot lets each slot's recorded transform be told apart.
    app->scale1 = 2, app->scale2 = 3, app->scale3 = 4, app->scale4 = 0.5f;
    of::kit::ScopedRecordingRenderer rec;
    app->draw();
    const auto shapes = rec.renderer.only({"drawRectangle", "drawCircle", "drawLine", "drawTriangle"});
    // One veil rectangle plus 56 shapes for each of the four slots, 225 calls in all.
    ASSERT_EQ(shapes.size(), 1u + 4 * 56);
    EXPECT_EQ(shapes[0].name, "drawRectangle");
    // The veil spans twice the window's width and height from the origin, drawn with no transform.
    EXPECT_EQ(shapes[0].args, (std::vector<float>{0, 0, 2.0f * ofGetWidth(), 2.0f * ofGetHeight()}));
    EXPECT_EQ(shapes[0].transform, of::kit::Transform{});
    struct Slot {
        const char* shape;
        of::kit::Transform transform;
    };
    // Each transform reads as translation x, y, z, then scale x, y, z: the slot's translation, its
    // uniform scale in x and y, and z scale 1.
    const Slot slots[] = {{"drawRectangle", {400, 120, 0, 2, 2, 1}},
                          {"drawCircle", {800, 100, 0, 3, 3, 1}},
                          {"drawLine", {800, 400, 0, 4, 4, 1}},
                          {"drawTriangle", {350, 400, 0, 0.5f, 0.5f, 1}}};
    for (int slot = 0; slot < 4; slot++) {
        for (int band = 0; band < 56; band++) {
            // shapes[0] is the veil, so slot s (from 0) and band b sit at 1 + s * 56 + b; for
            // example, slot 2's band 3 is at 1 + 56 + 3 = 60.
            const auto& call = shapes[1 + slot * 56 + band];
            ASSERT_EQ(call.name, slots[slot].shape) << "slot " << slot + 1 << ", band " << band;
            ASSERT_EQ(call.transform, slots[slot].transform) << "slot " << slot + 1 << ", band " << band;
        }
    }
    // Veil colour: black at alpha 1; each slot's matrix is popped again.
    const auto colours = rec.renderer.only({"setColor"});
    ASSERT_FALSE(colours.empty());
    // The first colour set in the frame is the veil's.
    EXPECT_EQ(colours[0].args, (std::vector<float>{0, 0, 0, 1}));
    EXPECT_EQ(rec.renderer.only({"pushMatrix"}).size(), 4u);
    EXPECT_EQ(rec.renderer.only({"popMatrix"}).size(), 4u);
    // The last recorded call is back at the identity transform, so no slot's matrix carries into
    // the next frame.
    EXPECT_EQ(rec.renderer.calls.back().transform, of::kit::Transform{});
}

struct KeyHistory {
    const char* name;
    std::vector<std::pair<bool, int>> keys;  // (pressed, code)
    Layout expected;
};

TEST_F(AppTest, KeyHistoriesGiveTheirLayouts) {
    auto press = [](int k) { return std::make_pair(true, k); };
    auto release = [](int k) { return std::make_pair(false, k); };
    // Each key writes only some fields. In "a then d", a writes slot 1 as (5, 200, -30), and d
    // then sets slot 1's translation back to (400, 120) but keeps its scale, giving (5, 400, 120).
    // A t press sets every scale to 6 and moves slots 2 to 4 to (0, 0).
    const KeyHistory histories[] = {
        {"nothing", {}, kSetupLayout},
        {"a", {press('a')}, {5, 200, -30, 1, 800, 100, 1, 800, 400, 1, 350, 400}},
        {"s", {press('s')}, {1, 400, 120, 5, 100, -300, 1, 800, 400, 1, 350, 400}},
        {"d", {press('d')}, {1, 400, 120, 1, 800, 100, 6, 200, -100, 1, 350, 400}},
        {"f", {press('f')}, {1, 400, 120, 1, 800, 100, 1, 800, 400, 5, 0, 0}},
        {"a then d", {press('a'), press('d')}, {5, 400, 120, 1, 800, 100, 6, 200, -100, 1, 350, 400}},
        {"f then t", {press('f'), press('t'), release('t')}, {6, 400, 120, 6, 0, 0, 6, 0, 0, 6, 0, 0}},
        {"a then t", {press('a'), press('t')}, {6, 200, -30, 6, 0, 0, 6, 0, 0, 6, 0, 0}},
        {"t then d", {press('t'), release('t'), press('d')}, {6, 400, 120, 1, 800, 100, 6, 200, -100, 1, 350, 400}},
        {"t then f", {press('t'), press('f')}, {6, 400, 120, 1, 800, 100, 1, 800, 400, 5, 0, 0}},
        {"t then s", {press('t'), press('s')}, {1, 400, 120, 5, 100, -300, 1, 800, 400, 1, 350, 400}},
        {"t then z", {press('t'), press('z')}, kSetupLayout},
        {"a then z", {press('a'), press('z')}, kSetupLayout},
        {"upper case does nothing", {press('A'), press('S'), press('D'), press('F'), press('T'), press('Z')},
         kSetupLayout},
        {"other keys do nothing", {press(-1), press(27), press('q'), press(OF_KEY_LEFT)}, kSetupLayout},
        {"releases write no layout", {press('a'), release('a'), release('s'), release('t')},
         {5, 200, -30, 1, 800, 100, 1, 800, 400, 1, 350, 400}},
    };
    for (const auto& h : histories) {
        // A z press before each history restores set-up's layout (see the "a then z" and "t then
        // z" rows), so no history inherits the previous one's fields.
        app->keyPressed('z');
        for (auto [pressed, key] : h.keys) {
            if (pressed) app->keyPressed(key);
            else app->keyReleased(key);
        }
        EXPECT_EQ(layoutOf(*app), h.expected) << h.name;
    }
}

// Clearing stays off from the first b press until a lower-case b release; repeats and other keys
// in between do not end it.
TEST_F(AppTest, KeyBSwitchesClearingUntilItsRelease) {
    app->keyPressed('b');
    EXPECT_FALSE(ofGetBackgroundAuto());
    app->keyPressed('b');  // auto-repeat
    EXPECT_FALSE(ofGetBackgroundAuto());
    app->keyReleased('B');  // b released with Shift held: not b's release
    EXPECT_FALSE(ofGetBackgroundAuto());
    // A t press in between does not stop b's later release from switching clearing back on.
    app->keyPressed('t');
    app->keyReleased('b');
    EXPECT_TRUE(ofGetBackgroundAuto());
    app->keyReleased('b');  // unmatched release changes nothing
    EXPECT_TRUE(ofGetBackgroundAuto());
}

// A t press stops the loop and plays the second sample, and a t release does the reverse, whether
// or not a press came before it.
TEST_F(AppTest, KeyTSwapsTheSamples) {
    app->keyPressed('t');
    EXPECT_TRUE(app->glitchSound.isPlaying());
    EXPECT_FALSE(app->loopSound.isPlaying());
    app->keyPressed('t');  // repeat restarts the second sample, loop stays stopped
    EXPECT_TRUE(app->glitchSound.isPlaying());
    EXPECT_FALSE(app->loopSound.isPlaying());
    app->keyReleased('t');
    EXPECT_FALSE(app->glitchSound.isPlaying());
    EXPECT_TRUE(app->loopSound.isPlaying());
    app->keyReleased('t');  // unmatched release restarts the loop
    EXPECT_FALSE(app->glitchSound.isPlaying());
    EXPECT_TRUE(app->loopSound.isPlaying());
}

// The graph keeps 256 values, and after the first frame only the last value is set, to set-up's
// sample 0. Each update therefore appends noiseBuffer[0] as it stood before that update's refill,
// which keeps the graph one frame behind.
TEST_F(AppTest, MovingGraphRunsOneFrameBehindTheNoise) {
    frame();
    const std::vector<float>& graph = app->movingGraph->getBuffer();
    ASSERT_EQ(graph.size(), 256u);
    EXPECT_EQ(graph.back(), 0.5f);  // set-up's sample 0
    for (int i = 0; i < 255; i++) EXPECT_EQ(graph[i], 0.0f) << i;
    // Five more frames: the newest graph value is always the sample 0 of the frame before, and the
    // length stays at 256.
    for (int n = 0; n < 5; n++) {
        const float previous = app->noiseBuffer[0];
        frame();
        EXPECT_EQ(app->movingGraph->getBuffer().back(), previous);
        EXPECT_EQ(app->movingGraph->getBuffer().size(), 256u);
    }
}

// Exactly one listener per panel, at priority 200, so each GUI event reaches the application once.
TEST_F(AppTest, EachPanelEventHoldsTheApplicationOnceAtPriority200) {
    for (ofxUISuperCanvas* canvas : {app->waveformCanvas, app->waveformCanvas2, app->spectrumCanvas,
                                     app->spectrumCanvas2, app->graphCanvas}) {
        auto registrations = canvas->newGUIEvent.registrations();
        ASSERT_EQ(registrations.size(), 1u);
        EXPECT_EQ(registrations[0]->priority, 200);
    }
}

// A double press on a header shared by two panels minifies both of them. The frozen clock fixes
// the time between presses.
TEST_F(AppTest, DoublePressOnTheStackedHeaderSwitchesBothPanelsAndNothingElse) {
    double now = 100.0;
    of::kit::setTestClock(&now);
    // Each press sends a mouse press followed by a release at the same point.
    auto press = [](float x, float y) {
        ofMouseEventArgs down(ofMouseEventArgs::Pressed, x, y, 0);
        ofNotifyEvent(ofEvents().mousePressed, down);
        ofMouseEventArgs up(ofMouseEventArgs::Released, x, y, 0);
        ofNotifyEvent(ofEvents().mouseReleased, up);
    };
    // Panels 4 and 5 share the header at (1104, 204).
    press(1106, 205);
    // The second press comes 0.2 s after the first, which makes the double press that minifies.
    now += 0.2;
    press(1106, 205);
    EXPECT_TRUE(app->spectrumCanvas2->isMinified());
    EXPECT_TRUE(app->graphCanvas->isMinified());
    EXPECT_FALSE(app->waveformCanvas->isMinified());
    // The panel press leaves the layout and the sound untouched.
    EXPECT_EQ(layoutOf(*app), kSetupLayout);
    EXPECT_TRUE(app->loopSound.isPlaying());
    // A one-second pause separates the next pair, which then restores both panels.
    now += 1.0;
    press(1106, 205);
    now += 0.2;
    press(1106, 205);
    EXPECT_FALSE(app->spectrumCanvas2->isMinified());
    EXPECT_FALSE(app->graphCanvas->isMinified());
    of::kit::setTestClock(nullptr);
}

// setup adds one draw listener and one mouse-press listener per panel, five of each, and exit must
// take all of them off again.
TEST(AppExit, TakesEveryPanelOffTheKitsEvents) {
    ofSetupOpenGL(1280, 720, OF_WINDOW);
    // Counts are taken before setup, so listeners added by anything else do not affect the
    // comparison.
    const std::size_t draws = ofEvents().draw.size(), presses = ofEvents().mousePressed.size();
    auto* app = new ofApp();
    app->setup();
    EXPECT_EQ(ofEvents().draw.size(), draws + 5);
    EXPECT_EQ(ofEvents().mousePressed.size(), presses + 5);
    app->exit();
    EXPECT_EQ(ofEvents().draw.size(), draws);
    EXPECT_EQ(ofEvents().mousePressed.size(), presses);
    delete app;
}

// The sound swap of key t through the real mixer, pulled by hand.
class AppSoundTest : public AppTest {
protected:
    // Sound is shut down and reopened in manual mode at 48000 Hz before setup loads the samples,
    // so nothing advances except through pull.
    void SetUp() override {
        ofSoundShutdown();
        of::kit::sound::setOutputMode(of::kit::sound::OutputMode::Manual, 48000);
        AppTest::SetUp();
    }
    // Restores device output and the shared data folder, which the missing-sample test points
    // elsewhere.
    void TearDown() override {
        AppTest::TearDown();
        ofSoundShutdown();
        of::kit::sound::setOutputMode(of::kit::sound::OutputMode::Device);
        of::kit::setDataFolder(std::string(TEST_BIN_DIR) + "/data");
    }

    // File name of each sounding sample -> its position in frames.
    static std::map<std::string, int64_t> sounding() {
        // Maps the file name of each playing channel's sample to its frame position; silent
        // channels are left out.
        std::map<std::string, int64_t> out;
        for (int c = 0; c < of::kit::Mixer::kChannels; c++) {
            auto state = of::kit::sound::channelState(c);
            if (state.playing) out[std::filesystem::path(state.sample).filename().string()] = state.position;
        }
        return out;
    }
    // Advances the mixer by the given number of frames; at 48000 Hz, 4800 frames make 0.1 s.
    static void play(int frames) { of::kit::sound::pull(frames); }

    using Sounding = std::map<std::string, int64_t>;
};

TEST_F(AppSoundTest, KeyTSwapsSamplesAndRestartsThemFromTheirStart) {
    play(4800);
    // Only the loop sounds, and it has advanced exactly the 4800 pulled frames.
    EXPECT_EQ(sounding(), (Sounding{{"glitchloop01.wav", 4800}}));

    // The loop stops, and the second sample starts from frame 0, so it reads 1000 after 1000
    // pulled frames.
    app->keyPressed('t');
    play(1000);
    EXPECT_EQ(sounding(), (Sounding{{"glitchT2.wav", 1000}}));

    play(2000);
    // The 2500 frames already played are dropped: the position restarts at 0 and reads 500 after
    // 500 more.
    app->keyPressed('t');  // auto-repeat: the second sample starts over
    play(500);
    EXPECT_EQ(sounding(), (Sounding{{"glitchT2.wav", 500}}));

    app->keyReleased('t');
    play(300);
    // The loop returns from its start, not from where it stopped at 4800.
    EXPECT_EQ(sounding(), (Sounding{{"glitchloop01.wav", 300}}));

    play(1000);
    app->keyReleased('t');  // a release with no press: the loop starts over
    play(200);
    EXPECT_EQ(sounding(), (Sounding{{"glitchloop01.wav", 200}}));
}

TEST_F(AppSoundTest, MissingSecondSampleLeavesKeyTSilentUntilRelease) {
    // Set up again from a data folder that holds only the loop.
    app->exit();
    delete app;
    ofSoundShutdown();
    const testsupport::TempFolder folder;
    std::filesystem::copy_file(std::string(TEST_BIN_DIR) + "/data/glitchloop01.wav", folder.file("glitchloop01.wav"));
    of::kit::setDataFolder(folder.path());
    // Captures stderr to check that set-up reports exactly one load error, naming the missing
    // file.
    testing::internal::CaptureStderr();
    app = new ofApp();
    app->setup();
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors, "[ error ] ofFmodSoundPlayer: loadSound(): could not load \"" + folder.file("glitchT2.wav") +
                          "\"\n");

    play(480);
    app->keyPressed('t');
    play(480);
    // The t press stops the loop even though no second sample is there to play, so nothing sounds.
    EXPECT_EQ(sounding(), Sounding{});
    app->keyReleased('t');
    play(480);
    // The release brings the loop back from frame 0.
    EXPECT_EQ(sounding(), (Sounding{{"glitchloop01.wav", 480}}));
}

}  // namespace
