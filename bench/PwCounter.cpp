/*
 * Counts the buffers of a named PipeWire video node on a PipeWire thread loop, without reading
 * them. The constructor connects, asks for the registry, installs onGlobal and starts the loop. On
 * the loop thread, onGlobal waits for the first node whose name equals the target, stamps nodeSeen
 * and calls link. link creates an input stream aimed at that node and offers a format, after which
 * onProcess stamps the first and last buffer times and counts each buffer. The owner's atomics are
 * the state shared with callers on other threads, and the destructor stops the loop before tearing
 * down the objects its callbacks use.
 */
#include "PwCounter.h"

#include <cstring>

#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include "ofTime.h"

struct PwCounter::Impl {
    // Back-pointer to the PwCounter whose atomics the callbacks write; it is set before the loop
    // starts.
    PwCounter* owner = nullptr;
    std::string target;
    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_registry* registry = nullptr;
    pw_stream* stream = nullptr;
    // The hooks live in the heap-held Impl, so their addresses stay fixed for as long as the
    // listeners are registered.
    spa_hook registryListener{};
    spa_hook streamListener{};

    // Loop thread.
    static void onProcess(void* data) {
        auto* self = static_cast<Impl*>(data);
        pw_buffer* buffer = pw_stream_dequeue_buffer(self->stream);
        // A null buffer means none is queued at the moment, so nothing is counted.
        if (buffer == nullptr) return;
        const int64_t now = of::kit::monotonicNanos();
        PwCounter& o = *self->owner;
        // Only this callback writes firstFrame, so the load-then-store keeps the time of the first
        // buffer.
        if (o.firstFrame.load() == 0) o.firstFrame.store(now);
        o.lastFrame.store(now);
        o.count.fetch_add(1);
        // The buffer goes back unread, so counting never touches the frame data.
        pw_stream_queue_buffer(self->stream, buffer);
    }

    // Loop thread: the node is there, link to it at once.
    void link() {
        stream = pw_stream_new(core, "bench-counter",
                               pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                                 PW_KEY_TARGET_OBJECT, target.c_str(), nullptr));
        // Built once and shared by every instance; the listener keeps a pointer to it, so it must
        // outlive each stream.
        static const pw_stream_events events = [] {
            pw_stream_events e{};
            e.version = PW_VERSION_STREAM_EVENTS;
            e.process = onProcess;
            return e;
        }();
        pw_stream_add_listener(stream, &streamListener, &events, this);
        // The offer lets the producer choose: a size of 1x1 to 8192x8192 (1280x720 preferred) and
        // a rate of 0/1 to 1000/1.
        spa_rectangle size = SPA_RECTANGLE(1280, 720), minSize = SPA_RECTANGLE(1, 1),
                      maxSize = SPA_RECTANGLE(8192, 8192);
        spa_fraction rate = SPA_FRACTION(0, 1), minRate = SPA_FRACTION(0, 1), maxRate = SPA_FRACTION(1000, 1);
        uint8_t storage[1024];
        spa_pod_builder b = SPA_POD_BUILDER_INIT(storage, sizeof(storage));
        const spa_pod* params[1] = {static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &b, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat,
            SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
            SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw),
            SPA_FORMAT_VIDEO_format,
            SPA_POD_CHOICE_ENUM_Id(3, SPA_VIDEO_FORMAT_BGRA, SPA_VIDEO_FORMAT_BGRA, SPA_VIDEO_FORMAT_RGBA),
            SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&size, &minSize, &maxSize),
            SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction(&rate, &minRate, &maxRate)))};
        pw_stream_connect(stream, PW_DIRECTION_INPUT, PW_ID_ANY,
                          static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS),
                          params, 1);
    }

    // Loop thread.
    static void onGlobal(void* data, uint32_t, uint32_t, const char* type, uint32_t, const spa_dict* props) {
        auto* self = static_cast<Impl*>(data);
        if (std::strcmp(type, PW_TYPE_INTERFACE_Node) != 0 || props == nullptr) return;
        const char* name = spa_dict_lookup(props, PW_KEY_NODE_NAME);
        // A nonzero nodeSeen means a stream already exists, so a later global with the same name
        // creates no second one.
        if (name == nullptr || self->target != name || self->owner->nodeSeen.load() != 0) return;
        self->owner->nodeSeen.store(of::kit::monotonicNanos());
        self->link();
    }
};

PwCounter::PwCounter(const std::string& target) : impl(std::make_unique<Impl>()) {
    Impl& p = *impl;
    p.owner = this;
    p.target = target;
    pw_init(nullptr, nullptr);
    p.loop = pw_thread_loop_new("bench-counter", nullptr);
    p.context = pw_context_new(pw_thread_loop_get_loop(p.loop), nullptr, 0);
    p.core = pw_context_connect(p.context, nullptr, 0);
    // When the daemon cannot be reached, the loop is never started and ok stays false.
    if (p.core == nullptr) return;
    p.registry = pw_core_get_registry(p.core, PW_VERSION_REGISTRY, 0);
    static const pw_registry_events events = [] {
        pw_registry_events e{};
        e.version = PW_VERSION_REGISTRY_EVENTS;
        e.global = Impl::onGlobal;
        return e;
    }();
    pw_registry_add_listener(p.registry, &p.registryListener, &events, &p);
    // ok is true only when the loop thread started.
    ok = pw_thread_loop_start(p.loop) == 0;
}

PwCounter::~PwCounter() {
    Impl& p = *impl;
    // The loop stops first so that no callback runs while its stream or registry is being
    // destroyed; the rest goes in reverse order of creation.
    if (p.loop) pw_thread_loop_stop(p.loop);
    if (p.stream) pw_stream_destroy(p.stream);
    if (p.registry) pw_proxy_destroy(reinterpret_cast<pw_proxy*>(p.registry));
    if (p.core) pw_core_disconnect(p.core);
    if (p.context) pw_context_destroy(p.context);
    if (p.loop) pw_thread_loop_destroy(p.loop);
}
