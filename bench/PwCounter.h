#pragma once
// A PipeWire video consumer that only counts: it watches the registry for a
// node by name, links to it as soon as it appears and counts its buffers
// without copying them. Records when the node appeared and when the first
// buffer arrived, on the monotonic clock.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class PwCounter {
public:
    explicit PwCounter(const std::string& target);
    ~PwCounter();
    PwCounter(const PwCounter&) = delete;
    PwCounter& operator=(const PwCounter&) = delete;

    int64_t nodeSeenNanos() const { return nodeSeen.load(); }    // 0 until seen
    int64_t firstFrameNanos() const { return firstFrame.load(); }  // 0 until received
    uint64_t frames() const { return count.load(); }
    int64_t lastFrameNanos() const { return lastFrame.load(); }
    bool connected() const { return ok; }

    struct Impl;

private:
    std::unique_ptr<Impl> impl;
    bool ok = false;
    std::atomic<int64_t> nodeSeen{0};
    std::atomic<int64_t> firstFrame{0};
    std::atomic<int64_t> lastFrame{0};
    std::atomic<uint64_t> count{0};
};
