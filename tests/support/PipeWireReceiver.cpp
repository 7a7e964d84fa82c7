/*
 * Receives video from a PipeWire node on the loop thread of a shared Client and hands the results
 * to the test thread. The client calls connected() when a daemon answers, which links a stream
 * either at once or once the registry lists the target node, and it calls lost() to tear
 * everything down. The stream callbacks record the format, counters and frames under the mutex and
 * signal the condition variable, which the waiting accessors block on. The constructor waits for
 * the daemon before adding the user, and the destructor removes it before a final lost().
 */
#include "PipeWireReceiver.h"

#include <condition_variable>
#include <cstring>
#include <mutex>

#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>

#include "PipeWireClient.h"
#include "SpaMacros.h"
#include "ofTime.h"

using of::kit::PixelOrder;

namespace testsupport {

using of::kit::pw::Client;

// The Client::User through which the client's loop thread reports connects and losses; `this` is
// also the data pointer of every stream and registry callback.
struct PipeWireReceiver::Impl final : Client::User {
    explicit Impl(const Options& o, const std::string& t)
        : options(o), target(t), client(Client::Options{.applicationName = o.name}) {}

    Options options;
    std::string target;
    Client client;

    // With the client locked.
    pw_core* core = nullptr;
    pw_registry* registry = nullptr;
    pw_stream* stream = nullptr;
    spa_hook registryListener{};
    spa_hook listener{};

    // Guards everything below it, which the loop thread writes and the public methods read;
    // `changed` is notified on each state change, frame and loss.
    mutable std::mutex mutex;
    std::condition_variable changed;
    bool streaming = false;
    int width = 0;
    int height = 0;
    // Holds BGRA until a format is parsed.
    PixelOrder order = PixelOrder::BGRA;
    std::vector<Frame> frames;
    // Counts every dequeued buffer in each Keep mode, even when `frames` stays empty; clear()
    // resets it.
    std::size_t count = 0;
    int64_t nodeSeen = 0;
    int64_t firstFrame = 0;
    int64_t lastFrame = 0;

    // Loop thread.
    static void onParamChanged(void* data, uint32_t id, const spa_pod* param) {
        auto* self = static_cast<Impl*>(data);
        // Only a parsed format updates the size, so a cleared format (null param) keeps the last
        // width and height.
        if (id != SPA_PARAM_Format || param == nullptr) return;
        spa_video_info_raw info{};
        if (spa_format_video_raw_parse(param, &info) < 0) return;
        {
            std::lock_guard lock(self->mutex);
            self->width = static_cast<int>(info.size.width);
            self->height = static_cast<int>(info.size.height);
            // Every format other than RGBA is recorded as BGRA.
            self->order = info.format == SPA_VIDEO_FORMAT_RGBA ? PixelOrder::RGBA : PixelOrder::BGRA;
        }
    }

    // Loop thread.
    static void onStateChanged(void* data, pw_stream_state, pw_stream_state state, const char*) {
        auto* self = static_cast<Impl*>(data);
        std::lock_guard lock(self->mutex);
        // Any other state, such as paused or error, clears `streaming`.
        self->streaming = state == PW_STREAM_STATE_STREAMING;
        self->changed.notify_all();
    }

    // Loop thread.
    static void onProcess(void* data) {
        auto* self = static_cast<Impl*>(data);
        pw_buffer* buffer = pw_stream_dequeue_buffer(self->stream);
        // Nothing queued: the call counts nothing.
        if (buffer == nullptr) return;
        const int64_t now = of::kit::monotonicNanos();
        {
            std::lock_guard lock(self->mutex);
            // Zero means no frame yet, so only the first buffer sets it.
            if (self->firstFrame == 0) self->firstFrame = now;
            self->lastFrame = now;
            ++self->count;
            // With Keep::Count only the counter moves, so nothing is allocated on the loop thread.
            if (self->options.keep != Keep::Count) self->frames.push_back(self->frameOf(*buffer, now));
            self->changed.notify_all();
        }
        // In Stall mode the buffer is never queued back, so the receiver keeps each buffer it
        // takes until the publisher has none left.
        if (self->options.mode == Mode::Consume) pw_stream_queue_buffer(self->stream, buffer);
    }

    // Loop thread, under the mutex.
    Frame frameOf(const pw_buffer& buffer, int64_t now) const {
        Frame f;
        f.width = width;
        f.height = height;
        f.order = order;
        f.receivedNanos = now;
        // The header meta is there only when it was negotiated; without it seq and pts keep
        // Frame's defaults.
        if (auto* h = static_cast<spa_meta_header*>(
                spa_buffer_find_meta_data(buffer.buffer, SPA_META_Header, sizeof(spa_meta_header)))) {
            f.seq = h->seq;
            f.pts = h->pts;
        }
        // Keep::Stamps stops here with an empty pixel vector.
        if (options.keep != Keep::Pixels) return f;
        const spa_data& d = buffer.buffer->datas[0];
        const std::size_t row = static_cast<std::size_t>(f.width) * 4;
        // Pixels are copied only when the mapped chunk holds a whole frame, otherwise they stay
        // empty. For a 640-wide frame a row is 2560 bytes, while the chunk's stride may be larger;
        // copying row by row drops that padding.
        if (d.data != nullptr && d.chunk->size >= row * f.height) {
            const auto* src = static_cast<const uint8_t*>(d.data) + d.chunk->offset;
            // A zero stride is taken to mean rows packed at 4 bytes per pixel.
            const std::size_t stride = d.chunk->stride > 0 ? d.chunk->stride : row;
            f.pixels.resize(row * f.height);
            for (int y = 0; y < f.height; ++y) std::memcpy(&f.pixels[y * row], src + y * stride, row);
        }
        return f;
    }

    // Loop thread, or addUser, locked.
    void link() {
        pw_properties* props = pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                                 PW_KEY_TARGET_OBJECT, target.c_str(), nullptr);
        // Keeps the session manager from moving the stream to another node once the target goes.
        if (options.dontReconnect) pw_properties_set(props, PW_KEY_NODE_DONT_RECONNECT, "true");
        stream = pw_stream_new(core, options.name, props);
        static const pw_stream_events events = [] {
            pw_stream_events e{};
            e.version = PW_VERSION_STREAM_EVENTS;
            e.state_changed = onStateChanged;
            e.param_changed = onParamChanged;
            e.process = onProcess;
            return e;
        }();
        pw_stream_add_listener(stream, &listener, &events, this);

        of::kit::pw::PodStorage pods;
        // The first param offers the accepted pixel order or orders at any size.
        const spa_pod* params[2] = {of::kit::pw::buildVideoEnumFormatAnySize(pods.builder(), options.accepted)};
        // The header that carries the frame number and time, asked for with
        // the format: asked for once linked (as pipewiresrc does), it
        // renegotiates the buffers of the publisher's port, which every other
        // consumer shares, and with one of them stopped that never ends.
        params[1] = of::kit::pw::buildHeaderMeta(pods.builder());
        // Keep::Count passes only the format, so no header meta is requested.
        const uint32_t count = options.keep == Keep::Count ? 1 : 2;
        // AUTOCONNECT lets the session manager link the stream to the target, and MAP_BUFFERS maps
        // the buffer memory so that frameOf can read d.data.
        pw_stream_connect(stream, PW_DIRECTION_INPUT, PW_ID_ANY,
                          static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS),
                          params, count);
    }

    // Loop thread (or addUser), locked: a daemon answered; link again by name.
    void connected(pw_core* newCore) override {
        core = newCore;
        // Without linkWhenListed the stream is created right away; otherwise onGlobal links once
        // the node shows up in the registry.
        if (!options.linkWhenListed) {
            link();
            return;
        }
        registry = pw_core_get_registry(core, PW_VERSION_REGISTRY, 0);
        static const pw_registry_events events = [] {
            pw_registry_events e{};
            e.version = PW_VERSION_REGISTRY_EVENTS;
            e.global = onGlobal;
            return e;
        }();
        of::kit::pw::addRegistryListener(registry, &registryListener, &events, this);
    }

    // Loop thread (or the destructor), locked.
    void lost() override {
        // The hook is removed before the stream is destroyed so no further stream events reach
        // this Impl.
        if (stream != nullptr) {
            spa_hook_remove(&listener);
            pw_stream_destroy(stream);
        }
        if (registry != nullptr) {
            spa_hook_remove(&registryListener);
            pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry));
        }
        stream = nullptr;
        registry = nullptr;
        // With stream null again, onGlobal may link anew after the next connected().
        core = nullptr;
        // The mutex is taken only after the PipeWire teardown; waiters wake and find `streaming`
        // false.
        std::lock_guard lock(mutex);
        streaming = false;
        changed.notify_all();
    }

    // Loop thread: the node is there, link to it at once.
    static void onGlobal(void* data, uint32_t, uint32_t, const char* type, uint32_t, const spa_dict* props) {
        auto* self = static_cast<Impl*>(data);
        // Only node globals that carry properties can match the target name.
        if (std::strcmp(type, PW_TYPE_INTERFACE_Node) != 0 || props == nullptr) return;
        const char* name = spa_dict_lookup(props, PW_KEY_NODE_NAME);
        // A stream that already exists means the receiver is linked, so another node announced
        // under the same name is ignored.
        if (name == nullptr || self->target != name || self->stream != nullptr) return;
        {
            std::lock_guard lock(self->mutex);
            // This is set again on each link after a reconnect, so it holds the latest appearance.
            self->nodeSeen = of::kit::monotonicNanos();
        }
        self->link();
    }
};

PipeWireReceiver::PipeWireReceiver(const std::string& target, PixelOrder accepted, Mode mode)
    : PipeWireReceiver(target, Options{.accepted = accepted, .mode = mode}) {}

PipeWireReceiver::PipeWireReceiver(const std::string& target, const Options& options)
    : impl_(std::make_unique<Impl>(options, target)) {
    // The client gets up to 5 s for a daemon to answer; if one has, addUser may call connected()
    // on this thread.
    impl_->client.waitForAnswer(std::chrono::seconds(5));
    impl_->client.addUser(*impl_);
}

PipeWireReceiver::~PipeWireReceiver() {
    // The user is removed first so the loop stops reporting to it, then lost() destroys the stream
    // and registry with the client locked.
    impl_->client.removeUser(*impl_);
    Client::Lock lock(impl_->client);
    impl_->lost();
}

bool PipeWireReceiver::connected() const { return impl_->client.connected(); }

bool PipeWireReceiver::waitStreaming(std::chrono::milliseconds timeout) {
    std::unique_lock lock(impl_->mutex);
    // Both a streaming state and a parsed size are needed; false means the timeout passed first.
    return impl_->changed.wait_for(lock, timeout, [&] { return impl_->streaming && impl_->width > 0; });
}

bool PipeWireReceiver::waitFrames(std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(impl_->mutex);
    // The comparison is strictly greater, so waitFrames(0) returns once the first frame arrives.
    return impl_->changed.wait_for(lock, timeout, [&] { return impl_->count > count; });
}

std::vector<Frame> PipeWireReceiver::frames() const {
    std::lock_guard lock(impl_->mutex);
    // Returns a copy made under the mutex, so the loop can keep appending.
    return impl_->frames;
}

std::size_t PipeWireReceiver::frameCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->count;
}

void PipeWireReceiver::clear() {
    std::lock_guard lock(impl_->mutex);
    impl_->frames.clear();
    // Only the frames and the count are reset, not nodeSeen or the first and last frame times.
    impl_->count = 0;
}

int64_t PipeWireReceiver::nodeSeenNanos() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->nodeSeen;
}

int64_t PipeWireReceiver::firstFrameNanos() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->firstFrame;
}

int64_t PipeWireReceiver::lastFrameNanos() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->lastFrame;
}

}  // namespace testsupport
