// The publisher on its own, against the session's PipeWire daemon and
// WirePlumber: frames are written by a fill function instead of the GL
// read-back, so these cases need no window.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "FramePublisher.h"
#include "PipeWireClient.h"
#include "PipeWireReceiver.h"
#include "PrivateDaemons.h"
#include "TempFolder.h"
#include "Registry.h"
#include "ofTime.h"

using namespace std::chrono_literals;
using testsupport::Frame;
using testsupport::PipeWireReceiver;
using testsupport::listNodes;
using testsupport::waitForNode;
using of::kit::FramePublisher;
using of::kit::PixelOrder;

namespace {

// Unique per test process, so tests may run side by side in one session.
std::string uniqueName(const char* what) {
    return std::string("syphon-test-") + what + "-" + std::to_string(getpid());
}

// Pixel (x, y) of frame `tag` is r = x, g = y, b = tag, a = 200, in the order asked.
bool fillPattern(void* context, void* dst, int width, int height, std::size_t stride, PixelOrder order) {
    const auto tag = static_cast<uint8_t>(*static_cast<int*>(context));
    for (int y = 0; y < height; ++y) {
        auto* row = static_cast<uint8_t*>(dst) + y * stride;
        for (int x = 0; x < width; ++x) {
            uint8_t* p = row + x * 4;
            const uint8_t r = static_cast<uint8_t>(x), g = static_cast<uint8_t>(y);
            p[0] = order == PixelOrder::BGRA ? tag : r;
            p[1] = g;
            p[2] = order == PixelOrder::BGRA ? r : tag;
            p[3] = 200;
        }
    }
    return true;
}

// Publishes frames of one size until the receiver has one of that size.
bool publishUntilReceived(FramePublisher& publisher, PipeWireReceiver& receiver, int width, int height, int tag) {
    for (int i = 0; i < 200; ++i) {
        publisher.publish(width, height, fillPattern, &tag);
        std::this_thread::sleep_for(10ms);
        for (const Frame& f : receiver.frames()) {
            if (f.width == width && f.height == height && !f.pixels.empty() && f.at(0, 0)[2] == tag) return true;
        }
    }
    return false;
}

void expectPattern(const Frame& f, int tag) {
    for (auto [x, y] : {std::pair{0, 0}, {f.width - 1, 0}, {0, f.height - 1}, {f.width / 2, f.height / 3}}) {
        const auto px = f.at(x, y);
        EXPECT_EQ(px[0], static_cast<uint8_t>(x)) << x << "," << y;
        EXPECT_EQ(px[1], static_cast<uint8_t>(y)) << x << "," << y;
        EXPECT_EQ(px[2], static_cast<uint8_t>(tag)) << x << "," << y;
        EXPECT_EQ(px[3], 200) << x << "," << y;
    }
}


// A publisher and a receiver linked to it, ready for frames.
struct Link {
    Link(const char* what, int width, int height, PixelOrder accepted = PixelOrder::BGRA,
         PipeWireReceiver::Mode mode = PipeWireReceiver::Mode::Consume)
        : name(uniqueName(what)), publisher(name, width, height), found(waitForNode(name)),
          receiver(name, accepted, mode), streaming(receiver.waitStreaming(5s)) {}
    std::string name;
    FramePublisher publisher;
    bool found;
    PipeWireReceiver receiver;
    bool streaming;
};

// The kit's shared PipeWire client closed as this starts and as it ends, so
// that in between it connects with this environment and nowhere else.
class SharedClientWith {
public:
    explicit SharedClientWith(const std::vector<std::string>& environment) : environment_(environment) {}

private:
    struct Closed {
        Closed() { of::kit::pw::closeSharedClient(); }
        ~Closed() { of::kit::pw::closeSharedClient(); }
    } closed_;
    testsupport::ScopedEnvironment environment_;
};

}  // namespace

// Both offered orders reach a receiver that asks for them, with the bytes in that order.
class PublisherOrder : public testing::TestWithParam<PixelOrder> {};

TEST_P(PublisherOrder, ReceiverGetsTheDrawnPixelsInItsOrder) {
    Link link("order", 64, 48, GetParam());
    ASSERT_TRUE(link.found && link.streaming);
    FramePublisher& publisher = link.publisher;
    PipeWireReceiver& receiver = link.receiver;
    ASSERT_TRUE(publishUntilReceived(publisher, receiver, 64, 48, 7));
    const Frame f = receiver.frames().back();
    EXPECT_EQ(f.order, GetParam());
    EXPECT_EQ(f.width, 64);
    EXPECT_EQ(f.height, 48);
    expectPattern(f, 7);
}

INSTANTIATE_TEST_SUITE_P(BothOrders, PublisherOrder, testing::Values(PixelOrder::BGRA, PixelOrder::RGBA),
                         [](const auto& info) { return info.param == PixelOrder::BGRA ? "BGRA" : "RGBA"; });

// Each publish call is a frame number, from 1; every queued frame reaches a
// consuming receiver with its number and a monotonic stamp of its publish.
TEST(Publisher, FramesAreNumberedFromOneWithMonotonicTimestamps) {
    Link link("numbers", 32, 32);
    ASSERT_TRUE(link.found && link.streaming);
    FramePublisher& publisher = link.publisher;
    PipeWireReceiver& receiver = link.receiver;
    std::this_thread::sleep_for(100ms);  // the publisher's side of the link starts a moment later
    int tag = 1;
    std::vector<uint64_t> queued;
    std::vector<int64_t> publishedAt;
    for (uint64_t n = 1; n <= 20; ++n) {
        publishedAt.push_back(of::kit::monotonicNanos());
        if (publisher.publish(32, 32, fillPattern, &tag)) queued.push_back(n);
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_FALSE(queued.empty());
    EXPECT_EQ(queued.front(), 1u);
    receiver.waitFrames(queued.size() - 1, 30s);
    const auto frames = receiver.frames();
    ASSERT_EQ(frames.size(), queued.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].seq, queued[i]);
        EXPECT_GE(frames[i].pts, publishedAt[queued[i] - 1]);
        EXPECT_LE(frames[i].pts, frames[i].receivedNanos);
        if (i > 0) {
            EXPECT_GT(frames[i].pts, frames[i - 1].pts);
        }
    }
}

TEST(Publisher, ResizeBetweenFramesIsRenegotiated) {
    Link link("resize", 40, 30);
    ASSERT_TRUE(link.found && link.streaming);
    FramePublisher& publisher = link.publisher;
    PipeWireReceiver& receiver = link.receiver;
    ASSERT_TRUE(publishUntilReceived(publisher, receiver, 40, 30, 1));
    ASSERT_TRUE(publishUntilReceived(publisher, receiver, 100, 20, 2));
    ASSERT_TRUE(publishUntilReceived(publisher, receiver, 40, 30, 3));
    for (const Frame& f : receiver.frames()) {
        ASSERT_FALSE(f.pixels.empty());
        const int tag = f.at(0, 0)[2];
        EXPECT_EQ(f.width, tag == 2 ? 100 : 40);
        EXPECT_EQ(f.height, tag == 2 ? 20 : 30);
        expectPattern(f, tag);
    }
}

TEST(Publisher, StalledConsumerNeverBlocksAPublish) {
    Link link("stall", 1280, 720, PixelOrder::BGRA, PipeWireReceiver::Mode::Stall);
    ASSERT_TRUE(link.found && link.streaming);
    FramePublisher& publisher = link.publisher;
    int tag = 0;
    int queued = 0;
    double slowestMs = 0;
    for (int i = 0; i < 60; ++i) {
        const int64_t start = of::kit::monotonicNanos();
        const bool sent = publisher.publish(1280, 720, fillPattern, &tag);
        queued += sent ? 1 : 0;
        // A queued frame's time is mostly the fill's, which is the caller's.
        if (!sent) slowestMs = std::max(slowestMs, (of::kit::monotonicNanos() - start) / 1e6);
        std::this_thread::sleep_for(2ms);
    }
    // The receiver holds what it got; the rest were dropped without waiting.
    EXPECT_GE(queued, 1);
    EXPECT_LE(queued, 9);
    EXPECT_LT(slowestMs, 50.0) << "a dropped frame waited";
}

TEST(Publisher, NodeIsAVideoSourceAndGoesWithThePublisher) {
    const std::string name = uniqueName("node");
    {
        FramePublisher publisher(name, 16, 16);
        ASSERT_TRUE(waitForNode(name));
        const auto nodes = listNodes();
        ASSERT_EQ(nodes.count(name), 1u);
        const auto& props = nodes.at(name);
        EXPECT_EQ(props.at("media.class"), "Video/Source");
        EXPECT_EQ(props.at("node.description"), name);
        EXPECT_EQ(props.at("application.name"), "visualizer");
    }
    EXPECT_EQ(listNodes().count(name), 0u);
}

TEST(Publisher, RenameReachesNewReceivers) {
    const std::string first = uniqueName("before");
    const std::string second = uniqueName("after");
    FramePublisher publisher(first, 24, 24);
    ASSERT_TRUE(waitForNode(first));
    publisher.rename(second);
    ASSERT_TRUE(waitForNode(second));
    const auto nodes = listNodes();
    EXPECT_EQ(nodes.count(first), 0u);
    ASSERT_EQ(nodes.count(second), 1u);
    EXPECT_EQ(nodes.at(second).at("node.description"), second);
    PipeWireReceiver receiver(second);
    ASSERT_TRUE(receiver.waitStreaming(5s));
    EXPECT_TRUE(publishUntilReceived(publisher, receiver, 24, 24, 5));
}

TEST(Publisher, ZeroSizedWindowSkipsWithOneLineThenPublishesAgain) {
    Link link("zero", 16, 16);
    ASSERT_TRUE(link.found && link.streaming);
    FramePublisher& publisher = link.publisher;
    PipeWireReceiver& receiver = link.receiver;
    int tag = 9;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(publisher.publish(0, 16, fillPattern, &tag));
    EXPECT_FALSE(publisher.publish(16, 0, fillPattern, &tag));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "[warning] ofxSyphonServer: publishScreen(): the window is 0x16, frame skipped\n");
    EXPECT_TRUE(publishUntilReceived(publisher, receiver, 16, 16, 9));
}

TEST(Publisher, NoDaemonGivesOneWarningAndNothingElse) {
    const testsupport::TempFolder empty;
    const SharedClientWith client({"XDG_RUNTIME_DIR=" + empty.path(), "PIPEWIRE_REMOTE=", "PIPEWIRE_RUNTIME_DIR="});
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    {
        FramePublisher publisher(uniqueName("nodaemon"), 32, 32);
        int tag = 0;
        for (int i = 0; i < 3; ++i) EXPECT_FALSE(publisher.publish(32, 32, fillPattern, &tag));
        publisher.rename("other");
        EXPECT_FALSE(publisher.publish(0, 0, fillPattern, &tag));
    }
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "[warning] ofxSyphonServer: no PipeWire daemon: frames are not shared\n");
    EXPECT_EQ(err, "");
}

// A private daemon that the test ends while the publisher is connected, then
// starts again: one line each, and the node is back under its name.
TEST(Publisher, DaemonGoneIsReportedOnceAndTheNodeComesBackWithTheNext) {
    testsupport::PrivatePipeWire daemons;
    ASSERT_TRUE(daemons.start());
    const SharedClientWith client(daemons.environment());

    const std::string name = uniqueName("gone");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    bool back = false;
    {
        FramePublisher publisher(name, 32, 32);
        int tag = 0;
        publisher.publish(32, 32, fillPattern, &tag);
        daemons.kill();
        std::this_thread::sleep_for(200ms);
        for (int i = 0; i < 5; ++i) EXPECT_FALSE(publisher.publish(32, 32, fillPattern, &tag));
        EXPECT_TRUE(daemons.start());
        for (int i = 0; i < 500 && !back; ++i) {
            publisher.publish(32, 32, fillPattern, &tag);
            back = listNodes().count(name) == 1;
            std::this_thread::sleep_for(10ms);
        }
        publisher.publish(32, 32, fillPattern, &tag);
    }
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(back) << "the node did not come back with the daemon";
    EXPECT_EQ(out,
              "[warning] ofxSyphonServer: PipeWire connection lost (the PipeWire daemon went away): "
              "frames are no longer shared\n"
              "[notice ] ofxSyphonServer: PipeWire is back: frames are shared again\n");
    EXPECT_EQ(err, "");
}
