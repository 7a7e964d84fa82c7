#pragma once
// A video source on PipeWire: one node that other programs on the machine read
// the window's frames from. The node drives its own graph, so a frame goes out
// when it is published and never waits for a consumer. It lives on the kit's
// shared PipeWire client: when the daemon goes away publishing pauses, and
// when a daemon answers again the node is back under the same name.
//
// All public calls belong to the main thread (the one that owns the GL
// context); PipeWire's callbacks run on the client's loop thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "ofFrameCapture.h"

namespace of::kit {

class FramePublisher {
public:
    // Writes one frame of width x height into dst, top row first, rows stride
    // bytes apart, four bytes per pixel in the given order. Returns false when
    // there was nothing to write.
    using FillFn = bool (*)(void* context, void* dst, int width, int height,
                            std::size_t stride, PixelOrder order);

    // Creates the node `name` on the shared client, offering frames of width x
    // height. Without a daemon: one warning line; the node appears as soon as
    // one answers.
    // Main thread. Waits for the client's first answer, at most 1 s in all
    // (a daemon that does not answer costs the process that once).
    FramePublisher(const std::string& name, int width, int height);

    // Destroys the node; the daemon removes it for receivers as soon as it
    // reads that. Main thread. Never waits on the daemon.
    ~FramePublisher();

    FramePublisher(const FramePublisher&) = delete;
    FramePublisher& operator=(const FramePublisher&) = delete;

    // Gives the server a new name: the node is replaced by one under the new
    // name, which receivers looking up by name find; linked receivers lose it.
    // Main thread. Takes the client's lock briefly.
    void rename(const std::string& name);

    // Publishes the next frame, numbered from 1 by call, stamped with the
    // monotonic clock. fill writes straight into a free shared buffer; with no
    // buffer free (no consumer yet, or a slow one) the frame is dropped. A new
    // size renegotiates the format; frames are dropped until a consumer has
    // agreed to it. Prints, one line each, what happened to the connection
    // since the last call: "PipeWire connection lost (...)" and "PipeWire is
    // back". Returns whether the frame was queued.
    // Main thread. Never waits for a consumer or the daemon; holds the
    // client's lock while fill runs, so the buffer cannot be taken away
    // underneath it.
    bool publish(int width, int height, FillFn fill, void* context);

    template <class F>
    bool publish(int width, int height, F&& fill) {
        return publish(
            width, height,
            [](void* self, void* dst, int w, int h, std::size_t stride, PixelOrder order) {
                return (*static_cast<std::remove_reference_t<F>*>(self))(dst, w, h, stride, order);
            },
            &fill);
    }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace of::kit
