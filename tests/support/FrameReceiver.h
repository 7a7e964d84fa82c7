#pragma once
// Receives published frames the way any other program would: GStreamer's
// pipewiresrc, converted to RGBA.

#include <string>
#include <vector>

#include "Frame.h"

namespace testsupport {

// The frames that pipewiresrc got from the PipeWire node `target` (on the
// daemon behind `runtimeDir`, the session's when empty) before it had `count`
// of them or timeoutSeconds passed, expected at width x height.
std::vector<Frame> receiveFrames(const std::string& target, int width, int height, int count,
                                 const std::string& runtimeDir = "", int timeoutSeconds = 20);

// The last of `count` frames; an empty frame when none arrived.
inline Frame receiveFrame(const std::string& target, int width, int height, int count = 3) {
    auto frames = receiveFrames(target, width, height, count);
    return frames.empty() ? Frame{} : std::move(frames.back());
}

}  // namespace testsupport
