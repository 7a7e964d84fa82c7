#pragma once
// Receives published frames the way any other program would: GStreamer's
// pipewiresrc, converted to RGBA and written to a file.

#include <cstdint>
#include <string>
#include <vector>

#include "ChildProcess.h"

namespace testsupport {

struct Frame {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* at(int x, int y) const { return &rgba[(size_t(y) * width + x) * 4]; }
};

// The last of `count` frames from the PipeWire node `target`, expected at width x height.
// Empty frame when nothing arrived within timeoutSeconds.
inline Frame receiveFrame(const std::string& target, int width, int height, int count = 3, int timeoutSeconds = 20) {
    const std::string file = tempPath("frames.rgba");
    runCommand("timeout " + std::to_string(timeoutSeconds) + " gst-launch-1.0 -q pipewiresrc target-object=" +
               target + " num-buffers=" + std::to_string(count) +
               " ! videoconvert ! video/x-raw,format=RGBA ! filesink location=" + file + " >/dev/null 2>&1");
    std::string data = readFile(file);
    unlink(file.c_str());
    Frame frame;
    const size_t size = size_t(width) * height * 4;
    if (data.size() < size) return frame;
    frame.width = width;
    frame.height = height;
    frame.rgba.assign(data.end() - long(size), data.end());
    return frame;
}

}  // namespace testsupport
