// ofxSyphonServer in a real kit window (Xvfb, Mesa): what GStreamer's
// pipewiresrc and a small libpipewire receiver take from it, drawn with the
// kit's own calls and read back from the GL frame.

#include <gtest/gtest.h>

#include <unistd.h>

#include <GLFW/glfw3.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "PipeWireReceiver.h"
#include "Registry.h"
#include "ofMain.h"
#include "ofxSyphon.h"

using namespace std::chrono_literals;
using testsupport::Frame;
using testsupport::Pixel;
using testsupport::PipeWireReceiver;
using testsupport::listNodes;
using testsupport::waitForNode;

namespace {

std::string uniqueName(const char* what) {
    return std::string("syphon-window-") + what + "-" + std::to_string(getpid());
}

// Draws the test picture: the set-up veil over the cleared black (alpha 254
// where nothing else covers), opaque red in the top-left corner, opaque blue
// in the bottom-right, each 20 x 10 whatever the window's size.
void drawPicture() {
    ofSetColor(ofColor(0, 0, 0), 1);
    ofDrawRectangle(0, 0, ofGetWidth() * 2.0f, ofGetHeight() * 2.0f);
    ofSetColor(255, 0, 0);
    ofDrawRectangle(0, 0, 20, 10);
    ofSetColor(0, 0, 255);
    ofDrawRectangle(ofGetWidth() - 20.0f, ofGetHeight() - 10.0f, 20, 10);
}

// The picture's expected pixels, sampled where each part is unambiguous.
void expectPicture(int width, int height, const std::function<Pixel(int, int)>& pixel) {
    EXPECT_EQ(pixel(2, 2), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(pixel(19, 9), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(pixel(width - 1, height - 1), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(pixel(width - 20, height - 10), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(pixel(width / 2, height / 2), (Pixel{0, 0, 0, 254}));
    EXPECT_EQ(pixel(21, 2), (Pixel{0, 0, 0, 254}));
    EXPECT_EQ(pixel(2, height - 1), (Pixel{0, 0, 0, 254}));
}

// An application that runs a script, frame by frame: step(n) is called at the
// end of draw n (0 = set-up), and returns false to close the window.
class ScriptApp : public ofBaseApp {
public:
    std::function<void(ofxSyphonServer&)> onSetup;
    std::function<bool(ofxSyphonServer&, uint64_t)> step;
    ofxSyphonServer server;

    void setup() override {
        ofBackground(0, 0, 0);
        if (onSetup) onSetup(server);
        ofSetFrameRate(60);
    }
    void draw() override {
        drawPicture();
        server.publishScreen();
        if (!step(server, ++frame_) || frame_ > 600) ofRequestClose();
    }

private:
    uint64_t frame_ = 0;
};

void runApp(ScriptApp* app, int width = 160, int height = 120) {
    ofSetupOpenGL(width, height, OF_WINDOW);
    ofRunApp(app);
}

// GStreamer's receiver, as a user would run it: one frame of the server,
// converted to RGBA of the window's size, into a raw file.
std::unique_ptr<testsupport::ChildProcess> startGstReceiver(const std::string& target, int width, int height,
                                                            const std::string& file) {
    return std::make_unique<testsupport::ChildProcess>(std::vector<std::string>{
        testsupport::which("gst-launch-1.0"), "-q", "pipewiresrc", "target-object=" + target, "num-buffers=1", "!",
        "videoconvert", "!",
        "video/x-raw,format=RGBA,width=" + std::to_string(width) + ",height=" + std::to_string(height), "!",
        "filesink", "location=" + file});
}

}  // namespace

// pipewiresrc started while the server runs receives the drawn picture at
// the window's size. (Started before the server exists, pipewiresrc with a
// target gives up at once: WirePlumber drops a stream whose named target is
// missing when it asks not to be reconnected, as pipewiresrc does.)
TEST(Server, GstReceiverGetsTheDrawnPixelsAtTheWindowSize) {
    const std::string name = uniqueName("gst");
    const std::string file = std::filesystem::temp_directory_path() / (name + ".rgba");
    std::unique_ptr<testsupport::ChildProcess> gst;
    std::optional<int> status;
    auto* app = new ScriptApp;
    app->onSetup = [&](ofxSyphonServer& server) { server.setName(name); };
    app->step = [&](ofxSyphonServer&, uint64_t frame) {
        if (frame == 20) gst = startGstReceiver(name, 160, 120, file);
        return !gst || !(status = gst->wait(0ms));
    };
    runApp(app);
    ASSERT_EQ(status, 0) << "gst-launch did not get a frame";
    const std::string bytes = testsupport::readFile(file);
    std::filesystem::remove(file);
    ASSERT_EQ(bytes.size(), 160u * 120u * 4u);
    expectPicture(160, 120, [&](int x, int y) {
        const auto* p = reinterpret_cast<const uint8_t*>(&bytes[(y * 160 + x) * 4]);
        return Pixel{p[0], p[1], p[2], p[3]};
    });
}

// A resize between frames reaches both receivers as a new format, with the
// picture drawn at the new size; frames stay numbered by publish.
TEST(Server, ResizeIsRenegotiatedAndFramesKeepTheirNumbers) {
    const std::string name = uniqueName("resize");
    std::unique_ptr<PipeWireReceiver> receiver, second;
    auto* app = new ScriptApp;
    app->onSetup = [&](ofxSyphonServer& server) {
        server.setName(name);
        waitForNode(name);
        receiver = std::make_unique<PipeWireReceiver>(name);
        second = std::make_unique<PipeWireReceiver>(name);
    };
    uint64_t resizedAt = 0;
    std::vector<Frame> frames, framesOfSecond;
    // The receivers are read and closed while the server's node still exists.
    auto finish = [&] {
        frames = receiver->frames();
        framesOfSecond = second->frames();
        receiver.reset();
        second.reset();
    };
    app->step = [&](ofxSyphonServer&, uint64_t frame) {
        const auto first = receiver->frames();
        const auto other = second->frames();
        const bool bigSeen = !first.empty() && first.back().width == 200 && !other.empty() &&
                             other.back().width == 200;
        if (resizedAt == 0 && first.size() >= 3) {
            glfwSetWindowSize(glfwGetCurrentContext(), 200, 100);
            resizedAt = frame;
        }
        if ((bigSeen && first.size() >= 6) || frame >= 600) {
            finish();
            return false;
        }
        return true;
    };
    runApp(app);
    if (receiver) finish();
    ASSERT_FALSE(framesOfSecond.empty());
    EXPECT_EQ(framesOfSecond.back().width, 200);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.front().width, 160);
    EXPECT_EQ(frames.front().height, 120);
    ASSERT_EQ(frames.back().width, 200);
    EXPECT_EQ(frames.back().height, 100);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const Frame& f = frames[i];
        EXPECT_EQ(f.order, of::kit::PixelOrder::BGRA);
        ASSERT_FALSE(f.pixels.empty()) << "frame " << i << " does not fill its format";
        expectPicture(f.width, f.height, [&](int x, int y) { return f.at(x, y); });
        if (i > 0) {
            EXPECT_GT(f.seq, frames[i - 1].seq);
        }
    }
}

// An unnamed server publishes as "Untitled"; naming it renames that node;
// the node goes with the application object.
TEST(Server, UnnamedIsUntitledThenRenamedThenGone) {
    const std::string name = uniqueName("renamed");
    std::map<std::string, std::map<std::string, std::string>> unnamed, named;
    std::string nameWhileUnnamed;
    auto* app = new ScriptApp;
    app->step = [&](ofxSyphonServer& server, uint64_t frame) {
        if (frame == 10) {
            unnamed = listNodes();
            nameWhileUnnamed = server.getName();
            server.setName(name);
        }
        if (frame == 20) named = listNodes();
        return frame < 20;
    };
    runApp(app);
    EXPECT_EQ(nameWhileUnnamed, "Untitled");
    ASSERT_EQ(unnamed.count("Untitled"), 1u);
    EXPECT_EQ(unnamed.at("Untitled").at("media.class"), "Video/Source");
    EXPECT_EQ(named.count("Untitled"), 0u);
    ASSERT_EQ(named.count(name), 1u);
    EXPECT_EQ(named.at(name).at("media.class"), "Video/Source");
    EXPECT_EQ(listNodes().count(name), 0u);
}
