#pragma once
// A PipeWire video consumer that keeps only what each frame says about its
// timing and size (the publisher's frame number and publish time), never the
// pixels, so that it can follow a stream at full rate for seconds.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace faults {

struct FrameStamp {
    uint64_t seq = 0;          // the publisher's frame number
    int64_t pts = 0;           // the publisher's clock at the publish, ns
    int64_t receivedNanos = 0; // the test's monotonic clock at arrival
    int width = 0;
    int height = 0;
};

class PaceReceiver {
public:
    // Links to the node `target` of the session's daemon; accepts any size.
    explicit PaceReceiver(const std::string& target);
    ~PaceReceiver();
    PaceReceiver(const PaceReceiver&) = delete;
    PaceReceiver& operator=(const PaceReceiver&) = delete;

    std::vector<FrameStamp> stamps() const;
    void clear();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// The program's frame period seen through the frames received: the publish
// times over the frame numbers they span, in ms.
struct Pace {
    double meanPeriodMs = 0;  // over the whole run of frames
    double longestGapMs = 0;  // the largest time per frame between two received frames
    std::size_t frames = 0;
};
Pace paceOf(const std::vector<FrameStamp>& stamps);

}  // namespace faults
