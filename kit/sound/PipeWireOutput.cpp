#include "PipeWireOutput.h"

#include "BufferSize.h"
#include "Mixer.h"
#include "PipeWireSupport.h"

#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>
#include <spa/utils/dict.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>

namespace of::kit {

namespace {

constexpr int kDefaultRate = 48000;
constexpr uint32_t kStride = 2 * sizeof(float);
constexpr double kAnswerSeconds = 1.0;

}  // namespace

struct PipeWireOutput::Impl {
    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_stream* stream = nullptr;
    spa_hook coreListener{};
    spa_hook streamListener{};

    // Written on the loop thread, read by the main thread under the loop's lock.
    int graphRate = kDefaultRate;
    int syncSeq = -1;
    bool synced = false;
    bool failed = false;

    // Set before the stream connects; read on the data thread.
    Mixer* mixer = nullptr;
    std::atomic<int> quantum{0};
    std::atomic<bool> lost{false};

    // Loop thread; never blocks. Once the stream or the connection fails,
    // nothing of them works again.
    void markFailed() {
        failed = true;
        lost.store(true, std::memory_order_release);
        pw_thread_loop_signal(loop, false);
    }

    static void onCoreInfo(void* data, const pw_core_info* info) {
        auto* self = static_cast<Impl*>(data);
        if (!info->props) return;
        if (const char* rate = spa_dict_lookup(info->props, "default.clock.rate")) {
            const long value = std::strtol(rate, nullptr, 10);
            if (value >= 8000 && value <= 384000) self->graphRate = static_cast<int>(value);
        }
    }

    // Loop thread; never blocks.
    static void onCoreDone(void* data, uint32_t id, int seq) {
        auto* self = static_cast<Impl*>(data);
        if (id == PW_ID_CORE && seq == self->syncSeq) {
            self->synced = true;
            pw_thread_loop_signal(self->loop, false);
        }
    }

    // Loop thread; never blocks.
    static void onCoreError(void* data, uint32_t id, int, int res, const char*) {
        if (id == PW_ID_CORE || res == -EPIPE) static_cast<Impl*>(data)->markFailed();
    }

    // Loop thread; never blocks.
    static void onStateChanged(void* data, pw_stream_state old, pw_stream_state state, const char*) {
        auto* self = static_cast<Impl*>(data);
        if (state == PW_STREAM_STATE_ERROR || (state == PW_STREAM_STATE_UNCONNECTED && old != state))
            self->markFailed();
    }

    // Data thread (real time). Renders the mixer into the stream's buffer: no
    // allocation, no lock, no system call of ours.
    static void onProcess(void* data) {
        auto* self = static_cast<Impl*>(data);
        pw_buffer* buffer = pw_stream_dequeue_buffer(self->stream);
        if (!buffer) return;
        spa_data& out = buffer->buffer->datas[0];
        if (out.data) {
            uint32_t frames = out.maxsize / kStride;
            if (buffer->requested > 0) frames = std::min<uint32_t>(frames, static_cast<uint32_t>(buffer->requested));
            self->mixer->render(static_cast<float*>(out.data), static_cast<int>(frames));
            out.chunk->offset = 0;
            out.chunk->stride = kStride;
            out.chunk->size = frames * kStride;
            self->quantum.store(static_cast<int>(frames), std::memory_order_relaxed);
        }
        pw_stream_queue_buffer(self->stream, buffer);
    }

    // Main thread, with the loop locked; blocks until done() holds, the
    // connection fails or the time is up.
    template <typename Done>
    bool waitFor(Done done, double seconds) {
        timespec deadline{};
        pw_thread_loop_get_time(loop, &deadline, static_cast<int64_t>(seconds * SPA_NSEC_PER_SEC));
        while (!done() && !failed) {
            if (pw_thread_loop_timed_wait_full(loop, &deadline) != 0) break;
        }
        return done() && !failed;
    }

    // Main thread. The loop thread is stopped first, so the objects can be
    // destroyed without its lock even when the daemon is gone.
    ~Impl() {
        if (loop) pw_thread_loop_stop(loop);
        if (stream) pw_stream_destroy(stream);  // waits for the data thread to let go
        if (core) pw_core_disconnect(core);
        if (context) pw_context_destroy(context);
        if (loop) pw_thread_loop_destroy(loop);
    }
};

PipeWireOutput::PipeWireOutput() : impl_(std::make_unique<Impl>()) {}

PipeWireOutput::~PipeWireOutput() = default;

bool PipeWireOutput::open() {
    initPipeWireOnce();
    Impl* impl = impl_.get();
    impl->loop = pw_thread_loop_new("visualizer-sound", nullptr);
    if (!impl->loop) return false;
    impl->context = pw_context_new(pw_thread_loop_get_loop(impl->loop),
                                   pw_properties_new(PW_KEY_CONFIG_NAME, "client-rt.conf", PW_KEY_APP_NAME,
                                                     "visualizer", nullptr),
                                   0);
    if (!impl->context) return false;
    // Fails at once when there is no daemon's socket to connect to.
    impl->core = pw_context_connect(impl->context, nullptr, 0);
    if (!impl->core) return false;

    static const pw_core_events coreEvents = [] {
        pw_core_events events{};
        events.version = PW_VERSION_CORE_EVENTS;
        events.info = &Impl::onCoreInfo;
        events.done = &Impl::onCoreDone;
        events.error = &Impl::onCoreError;
        return events;
    }();
    pw_core_add_listener(impl->core, &impl->coreListener, &coreEvents, impl);
    if (pw_thread_loop_start(impl->loop) != 0) return false;

    pw_thread_loop_lock(impl->loop);
    impl->syncSeq = pw_core_sync(impl->core, PW_ID_CORE, 0);
    const bool answered = impl->waitFor([impl] { return impl->synced; }, kAnswerSeconds);
    rate_ = impl->graphRate;
    pw_thread_loop_unlock(impl->loop);
    return answered;
}

bool PipeWireOutput::start(Mixer& mixer) {
    Impl& p = *impl_;
    p.mixer = &mixer;
    const std::string latency =
        std::to_string(framesPerBuffer(OutputKind::PipeWire, rate_)) + "/" + std::to_string(rate_);

    pw_thread_loop_lock(p.loop);
    p.stream = pw_stream_new(p.core, "visualizer",
                             pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback",
                                               PW_KEY_MEDIA_ROLE, "Music", PW_KEY_NODE_NAME, "visualizer",
                                               PW_KEY_APP_NAME, "visualizer", PW_KEY_NODE_LATENCY,
                                               latency.c_str(), nullptr));
    if (!p.stream) {
        pw_thread_loop_unlock(p.loop);
        return false;
    }
    static const pw_stream_events streamEvents = [] {
        pw_stream_events events{};
        events.version = PW_VERSION_STREAM_EVENTS;
        events.state_changed = &Impl::onStateChanged;
        events.process = &Impl::onProcess;
        return events;
    }();
    pw_stream_add_listener(p.stream, &p.streamListener, &streamEvents, &p);

    spa_audio_info_raw format{};
    format.format = SPA_AUDIO_FORMAT_F32;
    format.rate = static_cast<uint32_t>(rate_);
    format.channels = 2;
    format.position[0] = SPA_AUDIO_CHANNEL_FL;
    format.position[1] = SPA_AUDIO_CHANNEL_FR;
    uint8_t storage[1024];
    spa_pod_builder builder{};
    spa_pod_builder_init(&builder, storage, sizeof storage);
    const spa_pod* params[1] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &format)};

    const auto flags = static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS |
                                                    PW_STREAM_FLAG_RT_PROCESS);
    bool accepted = pw_stream_connect(p.stream, PW_DIRECTION_OUTPUT, PW_ID_ANY, flags, params, 1) == 0;
    // One round trip: the daemon has taken the stream. Linking it is the
    // session manager's business and may take a while; setup need not wait.
    if (accepted) {
        p.synced = false;
        p.syncSeq = pw_core_sync(p.core, PW_ID_CORE, 0);
        Impl* self = &p;
        accepted = p.waitFor([self] { return self->synced; }, kAnswerSeconds);
    }
    pw_thread_loop_unlock(p.loop);
    return accepted;
}

double PipeWireOutput::latencySeconds() const {
    const Impl& p = *impl_;
    const int quantum = p.quantum.load(std::memory_order_relaxed);
    double seconds = static_cast<double>(quantum > 0 ? quantum : framesPerBuffer(OutputKind::PipeWire, rate_)) / rate_;
    pw_time time{};
    // pw_stream_get_time_n reads a consistent copy of what the data thread last wrote.
    if (p.stream && pw_stream_get_time_n(p.stream, &time, sizeof time) == 0 && time.rate.denom > 0) {
        seconds += static_cast<double>(time.delay) * time.rate.num / time.rate.denom;
        seconds += static_cast<double>(time.buffered) / rate_;
    }
    return seconds;
}

bool PipeWireOutput::lost() const { return impl_->lost.load(std::memory_order_acquire); }

}  // namespace of::kit
