#pragma once
// One frame as a test sees it, wherever it came from: read back from the
// kit's window in this process, received from a PipeWire node by our own
// receiver, or by GStreamer's pipewiresrc.

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <vector>

#include "ofFrameCapture.h"

namespace testsupport {

struct Pixel {
    int r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Pixel&) const = default;
    // 0 r, 1 g, 2 b, 3 a.
    int operator[](int channel) const { return channel == 0 ? r : channel == 1 ? g : channel == 2 ? b : a; }
};

inline std::ostream& operator<<(std::ostream& os, const Pixel& p) {
    return os << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

struct Frame {
    int width = 0;
    int height = 0;
    of::kit::PixelOrder order = of::kit::PixelOrder::BGRA;
    std::vector<uint8_t> pixels;  // tightly packed rows, top row first; may be empty when not kept
    // Received from PipeWire only: 0 otherwise.
    uint64_t seq = 0;           // the publisher's frame number
    int64_t pts = 0;            // the publisher's clock at the publish, ns
    int64_t receivedNanos = 0;  // the monotonic clock at arrival

    // Pixel (x, y) whatever the order.
    Pixel at(int x, int y) const {
        const uint8_t* p = pixels.data() + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4;
        if (order == of::kit::PixelOrder::BGRA) return {p[2], p[1], p[0], p[3]};
        return {p[0], p[1], p[2], p[3]};
    }
};

}  // namespace testsupport
