#pragma once
// A small PipeWire video consumer for the tests and benchmarks: links to a
// node by name and keeps, per frame, its pixels and header metadata, only
// the metadata, or just a count.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Frame.h"

namespace testsupport {

class PipeWireReceiver {
public:
    enum class Mode {
        Consume,  // gives every buffer back at once
        Stall,    // keeps every buffer it gets: the publisher runs dry
    };
    enum class Keep {
        Pixels,  // every frame with a copy of its pixels
        Stamps,  // every frame without pixels: can follow a stream at full rate for long
        Count,   // nothing per frame: no allocation in the loop, no header asked for
    };
    struct Options {
        std::optional<of::kit::PixelOrder> accepted = of::kit::PixelOrder::BGRA;  // none: BGRA or RGBA
        Mode mode = Mode::Consume;
        Keep keep = Keep::Pixels;
        // As pipewiresrc: when the target goes, WirePlumber must not move us to another test's node.
        bool dontReconnect = true;
        // Link only once the node is in the registry, recording when it appeared.
        bool linkWhenListed = false;
        const char* name = "test-receiver";
    };

    // Main thread of the test; blocks for the connect.
    explicit PipeWireReceiver(const std::string& target) : PipeWireReceiver(target, Options{}) {}
    PipeWireReceiver(const std::string& target, const Options& options);
    // Accepts frames in one order only.
    PipeWireReceiver(const std::string& target, of::kit::PixelOrder accepted, Mode mode = Mode::Consume);
    ~PipeWireReceiver();
    PipeWireReceiver(const PipeWireReceiver&) = delete;
    PipeWireReceiver& operator=(const PipeWireReceiver&) = delete;

    // Whether the daemon answered and the loop runs.
    bool connected() const;
    // Waits until the link carries a format (the publisher has buffers then).
    bool waitStreaming(std::chrono::milliseconds timeout);
    // Waits until more than `count` frames have arrived.
    bool waitFrames(std::size_t count, std::chrono::milliseconds timeout);
    std::vector<Frame> frames() const;  // empty with Keep::Count
    std::size_t frameCount() const;
    // Forgets the frames so far.
    void clear();
    int64_t nodeSeenNanos() const;    // 0 until seen (linkWhenListed only)
    int64_t firstFrameNanos() const;  // 0 until received
    int64_t lastFrameNanos() const;   // 0 until received

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace testsupport
