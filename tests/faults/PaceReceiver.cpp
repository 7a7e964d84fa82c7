/*
 * Records, for each video buffer that a PipeWire capture stream receives, the publisher's frame
 * number and publish time from the buffer's header meta, the local arrival time, and the
 * negotiated size. The constructor connects the stream and offers the formats, then starts a
 * thread loop. That loop thread calls onParamChanged once a format is fixed, which stores the size
 * and asks for the header meta, and onProcess for each buffer, which appends a stamp. The test
 * thread reads or empties the stamps through stamps() and clear(), and the mutex guards everything
 * the two threads share.
 */
#include "PaceReceiver.h"

#include <algorithm>
#include <mutex>

#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include "ofTime.h"

namespace faults {

// The PipeWire objects are owned here and freed by the destructor. The listener hook sits inside
// Impl, whose heap address stays fixed for the stream's whole life.
struct PaceReceiver::Impl {
    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_stream* stream = nullptr;
    spa_hook listener{};

    // Mutable so that the const stamps() can lock it. It guards width, height and stamps against
    // the loop thread.
    mutable std::mutex mutex;
    int width = 0;
    int height = 0;
    std::vector<FrameStamp> stamps;

    // Loop thread. The header meta is asked for, as pipewiresrc does.
    static void onParamChanged(void* data, uint32_t id, const spa_pod* param) {
        auto* self = static_cast<Impl*>(data);
        // Other params, and a null param when the format is cleared, are ignored.
        if (id != SPA_PARAM_Format || param == nullptr) return;
        spa_video_info_raw info{};
        if (spa_format_video_raw_parse(param, &info) < 0) return;
        {
            std::lock_guard lock(self->mutex);
            self->width = int(info.size.width);
            self->height = int(info.size.height);
        }
        uint8_t storage[256];
        spa_pod_builder b = SPA_POD_BUILDER_INIT(storage, sizeof(storage));
        // Asks for a Header meta sized to spa_meta_header in each buffer. Without it,
        // spa_buffer_find_meta_data returns null and every stamp keeps seq 0 and pts 0; paceOf
        // then leaves both periods at 0, because no seq is greater than another and every span is
        // 0.
        const spa_pod* params[1] = {static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &b, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Header),
            SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_header))))};
        pw_stream_update_params(self->stream, params, 1);
    }

    // Loop thread: note the frame and give the buffer back at once.
    static void onProcess(void* data) {
        auto* self = static_cast<Impl*>(data);
        // Null when no buffer is ready, and then nothing is recorded.
        pw_buffer* buffer = pw_stream_dequeue_buffer(self->stream);
        if (buffer == nullptr) return;
        FrameStamp stamp;
        stamp.receivedNanos = of::kit::monotonicNanos();
        if (auto* h = static_cast<spa_meta_header*>(
                spa_buffer_find_meta_data(buffer->buffer, SPA_META_Header, sizeof(spa_meta_header)))) {
            stamp.seq = h->seq;
            stamp.pts = h->pts;
        }
        {
            // The size is read under the same lock as the push, so each stamp carries the size
            // that was current when its buffer arrived.
            std::lock_guard lock(self->mutex);
            stamp.width = self->width;
            stamp.height = self->height;
            self->stamps.push_back(stamp);
        }
        // The buffer goes back at once and its pixels are never read; this is what lets the
        // receiver follow the stream at full rate.
        pw_stream_queue_buffer(self->stream, buffer);
    }
};

PaceReceiver::PaceReceiver(const std::string& target) : impl_(std::make_unique<Impl>()) {
    Impl& p = *impl_;
    pw_init(nullptr, nullptr);
    p.loop = pw_thread_loop_new("pace-receiver", nullptr);
    p.context = pw_context_new(pw_thread_loop_get_loop(p.loop), nullptr, 0);
    p.core = pw_context_connect(p.context, nullptr, 0);
    // If no connection can be made, the stream stays null, no thread starts and stamps() stays
    // empty; the destructor checks each pointer before freeing it.
    if (p.core == nullptr) return;
    p.stream = pw_stream_new(p.core, "pace-receiver",
                             pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                               PW_KEY_TARGET_OBJECT, target.c_str(), nullptr));
    // One static events table serves every instance; &p is passed as the data argument, so each
    // callback reaches its own Impl.
    static const pw_stream_events events = [] {
        pw_stream_events e{};
        e.version = PW_VERSION_STREAM_EVENTS;
        e.param_changed = Impl::onParamChanged;
        e.process = Impl::onProcess;
        return e;
    }();
    pw_stream_add_listener(p.stream, &p.listener, &events, &p);

    // The offer accepts sizes from 1x1 to 8192x8192, preferring 1280x720, and frame rates from 0/1
    // to 1000/1. In the format choice the first value, BGRA, is the default, followed by the
    // alternatives BGRA and RGBA.
    spa_rectangle size = SPA_RECTANGLE(1280, 720), minSize = SPA_RECTANGLE(1, 1), maxSize = SPA_RECTANGLE(8192, 8192);
    spa_fraction rate = SPA_FRACTION(0, 1), minRate = SPA_FRACTION(0, 1), maxRate = SPA_FRACTION(1000, 1);
    uint8_t storage[1024];
    spa_pod_builder b = SPA_POD_BUILDER_INIT(storage, sizeof(storage));
    const spa_pod* params[1] = {static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
        SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw),
        SPA_FORMAT_VIDEO_format, SPA_POD_CHOICE_ENUM_Id(3, SPA_VIDEO_FORMAT_BGRA, SPA_VIDEO_FORMAT_BGRA,
                                                        SPA_VIDEO_FORMAT_RGBA),
        SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&size, &minSize, &maxSize),
        SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction(&rate, &minRate, &maxRate)))};
    // AUTOCONNECT links to the node named by PW_KEY_TARGET_OBJECT. The loop starts only
    // afterwards, so no callback runs before the stream is set up.
    pw_stream_connect(p.stream, PW_DIRECTION_INPUT, PW_ID_ANY, PW_STREAM_FLAG_AUTOCONNECT, params, 1);
    pw_thread_loop_start(p.loop);
}

PaceReceiver::~PaceReceiver() {
    Impl& p = *impl_;
    // The loop is stopped first so that no callback runs on the stream while it is destroyed; the
    // objects are then freed in the reverse order of their creation.
    if (p.loop) pw_thread_loop_stop(p.loop);
    if (p.stream) pw_stream_destroy(p.stream);
    if (p.core) pw_core_disconnect(p.core);
    if (p.context) pw_context_destroy(p.context);
    if (p.loop) pw_thread_loop_destroy(p.loop);
}

std::vector<FrameStamp> PaceReceiver::stamps() const {
    std::lock_guard lock(impl_->mutex);
    // Returns a copy taken under the lock, so the caller can read it while the loop thread keeps
    // appending.
    return impl_->stamps;
}

void PaceReceiver::clear() {
    std::lock_guard lock(impl_->mutex);
    // Only the stamps are dropped: the last negotiated size stays for the frames that follow.
    impl_->stamps.clear();
}

// The mean uses only the first and the last stamp. Each gap is scaled by the frame numbers it
// spans: for example, seq 100 at pts 0 followed by seq 103 at pts 50 ms gives 16.67 ms per frame.
Pace paceOf(const std::vector<FrameStamp>& stamps) {
    Pace pace;
    pace.frames = stamps.size();
    if (stamps.size() < 2) return pace;
    const FrameStamp& first = stamps.front();
    const FrameStamp& last = stamps.back();
    if (last.seq > first.seq) pace.meanPeriodMs = double(last.pts - first.pts) / 1e6 / double(last.seq - first.seq);
    for (std::size_t i = 1; i < stamps.size(); ++i) {
        const uint64_t span = stamps[i].seq - stamps[i - 1].seq;
        if (span == 0) continue;
        pace.longestGapMs = std::max(pace.longestGapMs, double(stamps[i].pts - stamps[i - 1].pts) / 1e6 / double(span));
    }
    return pace;
}

}  // namespace faults
