#include "PipeWireOutput.h"

#include "BufferSize.h"
#include "Mixer.h"
#include "PipeWireClient.h"
#include "SpaMacros.h"

#include <pipewire/pipewire.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>

namespace of::kit {

namespace {

constexpr int kDefaultRate = 48000;
constexpr uint32_t kStride = 2 * sizeof(float);
constexpr std::chrono::milliseconds kAnswerBound{1000};

}  // namespace

// The stream's side of the client: made in connected(), destroyed in lost(),
// both on the loop thread with the client locked (or on the main thread inside
// a Lock, see Client::addUser).
struct PipeWireOutput::Impl final : pw::Client::User {
    pw::Client& client;
    const int rate;
    // Set by start before the client may call connected(); read on the data thread.
    Mixer* mixer = nullptr;

    // Under the client's lock.
    pw_stream* stream = nullptr;
    spa_hook streamListener{};

    // Written under the client's lock or on the data thread; read on any thread.
    std::atomic<bool> streaming{false};
    std::atomic<uint64_t> losses{0};
    std::atomic<int> quantum{0};

    Impl(pw::Client& c, int r) : client(c), rate(r) {}

    void connected(pw_core* core) override {
        destroyStream();
        const std::string latency =
            std::to_string(framesPerBuffer(OutputKind::PipeWire, rate)) + "/" + std::to_string(rate);
        stream = pw_stream_new(core, "visualizer",
                               pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback",
                                                 PW_KEY_MEDIA_ROLE, "Music", PW_KEY_NODE_NAME, "visualizer",
                                                 PW_KEY_APP_NAME, "visualizer", PW_KEY_NODE_LATENCY,
                                                 latency.c_str(), nullptr));
        if (!stream) return;
        static const pw_stream_events streamEvents = [] {
            pw_stream_events events{};
            events.version = PW_VERSION_STREAM_EVENTS;
            events.state_changed = &Impl::onStateChanged;
            events.process = &Impl::onProcess;
            return events;
        }();
        pw_stream_add_listener(stream, &streamListener, &streamEvents, this);

        pw::PodStorage pods;
        const spa_pod* params[1] = {pw::buildAudioFormat(pods.builder(), rate)};
        const auto flags = static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS |
                                                        PW_STREAM_FLAG_RT_PROCESS);
        // Linking the stream is the session manager's business and may take a
        // while; nothing waits for it.
        if (pw_stream_connect(stream, PW_DIRECTION_OUTPUT, PW_ID_ANY, flags, params, 1) != 0) {
            destroyStream();
            return;
        }
        streaming.store(true, std::memory_order_release);
    }

    void lost() override {
        gone();
        destroyStream();
    }

    // Loop thread. The stream that took sound is gone with its daemon.
    void gone() {
        if (streaming.exchange(false, std::memory_order_acq_rel)) losses.fetch_add(1, std::memory_order_acq_rel);
    }

    // Under the client's lock. Waits for the data thread to let go of the
    // mixer, never for the daemon.
    void destroyStream() {
        streaming.store(false, std::memory_order_release);
        if (!stream) return;
        spa_hook_remove(&streamListener);
        pw_stream_destroy(stream);
        stream = nullptr;
    }

    // Loop thread; never blocks. A stream that the daemon drops takes no
    // sound until the next connection. An error is not the end: the session
    // manager says "no node available" while there is no sink yet, and links
    // the stream when one comes.
    static void onStateChanged(void* data, pw_stream_state old, pw_stream_state state, const char*) {
        if (state == PW_STREAM_STATE_UNCONNECTED && old != state) static_cast<Impl*>(data)->gone();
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
};

PipeWireOutput::PipeWireOutput(int rate) : rate_(rate) {}

PipeWireOutput::~PipeWireOutput() {
    if (!impl_) return;
    impl_->client.removeUser(*impl_);
    pw::Client::Lock lock(impl_->client);
    impl_->destroyStream();
}

bool PipeWireOutput::open() {
    pw::Client& client = pw::sharedClient();
    const bool answered = client.waitForAnswer(kAnswerBound);
    if (rate_ == 0) rate_ = client.clockRate() > 0 ? client.clockRate() : kDefaultRate;
    return answered;
}

bool PipeWireOutput::start(Mixer& mixer) {
    if (rate_ == 0) rate_ = kDefaultRate;
    pw::Client& client = pw::sharedClient();
    impl_ = std::make_unique<Impl>(client, rate_);
    impl_->mixer = &mixer;
    client.addUser(*impl_);
    // Under the lock a core means that connected() has run for this stream.
    pw::Client::Lock lock(client);
    return client.core() == nullptr || impl_->stream != nullptr;
}

bool PipeWireOutput::lost() const { return !impl_ || !impl_->streaming.load(std::memory_order_acquire); }

uint64_t PipeWireOutput::losses() const { return impl_ ? impl_->losses.load(std::memory_order_acquire) : 0; }

double PipeWireOutput::latencySeconds() const {
    if (!impl_) return 0.0;
    const Impl& p = *impl_;
    const int quantum = p.quantum.load(std::memory_order_relaxed);
    double seconds = static_cast<double>(quantum > 0 ? quantum : framesPerBuffer(OutputKind::PipeWire, rate_)) / rate_;
    pw::Client::Lock lock(p.client);
    pw_time time{};
    if (p.stream && pw_stream_get_time_n(p.stream, &time, sizeof time) == 0 && time.rate.denom > 0) {
        seconds += static_cast<double>(time.delay) * time.rate.num / time.rate.denom;
        seconds += static_cast<double>(time.buffered) / rate_;
    }
    return seconds;
}

}  // namespace of::kit
