/*
 * Captures frames from a PipeWire node by running a GStreamer pipeline under `timeout` that writes
 * raw RGBA to a temporary file. It then reads that file back, deletes it and cuts it into frames
 * of the expected size.
 */
#include "FrameReceiver.h"

#include <unistd.h>

#include "ChildProcess.h"

namespace testsupport {

std::vector<Frame> receiveFrames(const std::string& target, int width, int height, int count,
                                 const std::string& runtimeDir, int timeoutSeconds) {
    const std::string file = tempPath("frames.rgba");
    // Prefixing the variable points gst-launch at the daemon in that runtime folder; an empty
    // runtimeDir leaves the command's inherited environment alone.
    const std::string runtime = runtimeDir.empty() ? "" : "XDG_RUNTIME_DIR='" + runtimeDir + "' ";
    runCommand(runtime + "timeout " + std::to_string(timeoutSeconds) + " gst-launch-1.0 -q pipewiresrc target-object=" +
               target + " num-buffers=" + std::to_string(count) +
               " ! videoconvert ! video/x-raw,format=RGBA ! filesink location=" + file + " >/dev/null 2>&1");
    const std::string data = readFile(file);
    unlink(file.c_str());
    std::vector<Frame> frames;
    const std::size_t size = std::size_t(width) * std::size_t(height) * 4;
    // A zero width or height gives no frames instead of a modulo by zero. Otherwise, for 2x2
    // frames (16 bytes) and 40 bytes read, the leading 8 bytes are dropped and the frames start at
    // 8 and 24.
    if (size == 0) return frames;
    // Whole frames from the end: the last is the newest.
    for (std::size_t at = data.size() % size; at + size <= data.size(); at += size) {
        Frame frame;
        frame.width = width;
        frame.height = height;
        frame.order = of::kit::PixelOrder::RGBA;
        frame.pixels.assign(data.begin() + long(at), data.begin() + long(at + size));
        frames.push_back(std::move(frame));
    }
    return frames;
}

}  // namespace testsupport
