#pragma once
// A small PipeWire video consumer for the tests: links to a node by name and
// keeps a copy of every frame with its header metadata. Also a one-shot look
// at the registry's nodes.

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <condition_variable>
#include <string>
#include <vector>

#include "ofFrameCapture.h"

struct ReceivedFrame {
    int width = 0;
    int height = 0;
    of::kit::PixelOrder order = of::kit::PixelOrder::BGRA;
    std::vector<uint8_t> pixels;  // tightly packed rows, top row first
    uint64_t seq = 0;
    int64_t pts = 0;
    int64_t receivedNanos = 0;

    // The four bytes of pixel (x, y) as r, g, b, a whatever the order.
    std::array<uint8_t, 4> rgba(int x, int y) const;
};

class FrameReceiver {
public:
    enum class Mode {
        Consume,  // gives every buffer back at once
        Stall,    // keeps every buffer it gets: the publisher runs dry
    };

    // Accepts frames in one order only. Main thread of the test; blocks for the connect.
    FrameReceiver(const std::string& target, of::kit::PixelOrder accepted = of::kit::PixelOrder::BGRA,
                  Mode mode = Mode::Consume);
    ~FrameReceiver();

    // Waits until the link carries a format (the publisher has buffers then).
    bool waitStreaming(std::chrono::milliseconds timeout);
    // Waits until more than `count` frames have arrived.
    bool waitFrames(std::size_t count, std::chrono::milliseconds timeout);
    std::vector<ReceivedFrame> frames() const;
    std::size_t frameCount() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// The nodes in the registry right now: node.name -> its properties.
std::map<std::string, std::map<std::string, std::string>> listNodes();

// Waits until a node of that name is in the registry. A receiver connected
// before its target exists is linked by WirePlumber to any other video source
// meanwhile, so tests that may run side by side connect after this.
bool waitForNode(const std::string& name, std::chrono::milliseconds timeout = std::chrono::seconds(3));
