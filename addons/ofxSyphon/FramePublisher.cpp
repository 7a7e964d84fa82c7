#include "FramePublisher.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/utils/result.h>

#include "PipeWireClient.h"
#include "SpaMacros.h"
#include "ofLog.h"
#include "ofTime.h"

namespace of::kit {

namespace {

const char* const kModule = "ofxSyphonServer";
const char* const kApplicationName = "visualizer";

std::size_t strideFor(int width) { return static_cast<std::size_t>(width) * 4; }

// How long the links may stay quiet with a consumer on an earlier size (or
// left paused) before the size is offered again. Counted from the daemon's
// last word on the node's format, so a renegotiation still under way on a
// slow machine is left to finish. Doubled from the third attempt on, so a
// consumer that cannot take the size at all costs the others a
// renegotiation only a few times.
constexpr int64_t kFirstReofferNanos = 200'000'000;
constexpr int kMaxReoffers = 6;
// A nudge offers the window's size again once the links have been quiet
// this long after the daemon's answer, or after kNudgeNanos at the latest.
constexpr int64_t kNudgeQuietNanos = 40'000'000;
constexpr int64_t kNudgeNanos = 150'000'000;

// How long no buffer may come back, and how long a link may negotiate,
// before the node counts as held by a stopped consumer. A consumer that reads
// gives a buffer back within a frame or two, and negotiates in milliseconds.
constexpr int64_t kHeldNanos = 500'000'000;
constexpr int64_t kStuckNegotiationNanos = 1'000'000'000;

// How often the links are bound anew, to read their state as the daemon has it.
constexpr int64_t kRebindNanos = 250'000'000;

// How long the first publisher waits for a daemon to answer at start-up.
constexpr std::chrono::milliseconds kFirstAnswer{1000};

}  // namespace

// ---------------------------------------------------------------------------

struct FramePublisher::Impl final : pw::Client::User {
    // One link from our node to a consumer, as the daemon reports it. The
    // stream only tells us our own side's format; with several consumers the
    // daemon (0.3.65) can leave one link on the earlier format after a
    // renegotiation, so each link's own state and format are watched.
    struct LinkWatch {
        pw_proxy* proxy = nullptr;
        spa_hook listener{};
        pw_link_state state = PW_LINK_STATE_INIT;
        int64_t stateSince = 0;    // the monotonic clock when the state began
        int64_t changedAt = 0;     // when the state or the format last changed
        int width = 0;
        int height = 0;
    };

    explicit Impl(pw::Client& c) : client(c) {}

    pw::Client& client;

    // With the client locked (the loop thread, or the main thread in a Lock).
    pw_core* core = nullptr;       // while connected
    pw_stream* stream = nullptr;
    pw_registry* registry = nullptr;
    spa_hook streamListener{};
    spa_hook registryListener{};
    std::string name;
    bool hasFormat = false;
    int formatWidth = 0;
    int formatHeight = 0;
    PixelOrder formatOrder = PixelOrder::BGRA;
    int64_t formatAt = 0;          // when our side's format last changed
    bool streaming = false;        // linked and running: a queued frame goes out
    std::string streamError;       // set when the node failed; it is made again with the next connection
    pw_buffer* spare = nullptr;    // dequeued but not filled; reused by the next publish
    std::map<uint32_t, uint32_t> linkOutputs;               // every link global -> its output node
    std::map<uint32_t, std::unique_ptr<LinkWatch>> links;   // those leaving our node
    uint64_t connects = 0;         // connected() calls
    uint64_t losses = 0;           // lost() calls
    int offeredWidth = 1;          // also the size a node made anew starts at
    int offeredHeight = 1;

    // Main thread only.
    uint64_t connectsReported = 0;
    uint64_t lossesReported = 0;
    bool failureReported = false;
    bool absenceReported = false;  // the "no daemon" line at construction
    int64_t offeredAt = 0;
    int64_t lagSince = 0;          // since when some consumer is not on the offered size
    int reoffers = 0;              // offers of the current size made again
    uint64_t frameNumber = 0;
    bool zeroSizeReported = false;
    int64_t drySince = 0;          // since when no buffer has come back, while streaming
    int64_t reboundAt = 0;         // when the links were last bound anew
    int64_t nudgedAt = 0;          // while another size is offered to revive the links
    bool settleNudge = false;      // a new size was offered: one nudge once the links are quiet

    // --- the client's user ---------------------------------------------------

    // Loop thread (or the constructor's addUser), locked: the node, anew
    // under the same name at the size offered last.
    void connected(pw_core* newCore) override {
        core = newCore;
        ++connects;
        streamError.clear();
        registry = pw_core_get_registry(core, PW_VERSION_REGISTRY, 0);
        if (registry != nullptr) {
            static const pw_registry_events registryEvents = [] {
                pw_registry_events e{};
                e.version = PW_VERSION_REGISTRY_EVENTS;
                e.global = onGlobal;
                e.global_remove = onGlobalRemove;
                return e;
            }();
            pw::addRegistryListener(registry, &registryListener, &registryEvents, this);
        }
        if (!createStream()) streamError = "could not create the node";
    }

    // Loop thread, locked: everything made on the core goes with it.
    void lost() override {
        ++losses;
        streamError.clear();
        destroyObjects();
        core = nullptr;
    }

    // --- loop thread -------------------------------------------------------

    // Loop thread; never blocks.
    static void onStateChanged(void* data, pw_stream_state, pw_stream_state state, const char* error) {
        auto* self = static_cast<Impl*>(data);
        self->streaming = state == PW_STREAM_STATE_STREAMING;
        if (state == PW_STREAM_STATE_ERROR) self->streamError = error ? error : "stream error";
        self->watchOurLinks();  // our node's id may be known only now
    }

    // Loop thread; never blocks. A fresh binding reports everything again:
    // only what differs counts as news.
    static void onLinkInfo(void* data, const pw_link_info* info) {
        auto* watch = static_cast<LinkWatch*>(data);
        const int64_t now = monotonicNanos();
        if ((info->change_mask & PW_LINK_CHANGE_MASK_STATE) && info->state != watch->state) {
            watch->state = info->state;
            watch->stateSince = now;
            watch->changedAt = now;
        }
        if (info->change_mask & PW_LINK_CHANGE_MASK_FORMAT) {
            spa_video_info_raw raw{};
            const bool parsed = info->format != nullptr && spa_format_video_raw_parse(info->format, &raw) >= 0;
            const int width = parsed ? static_cast<int>(raw.size.width) : 0;
            const int height = parsed ? static_cast<int>(raw.size.height) : 0;
            if (width != watch->width || height != watch->height) watch->changedAt = now;
            watch->width = width;
            watch->height = height;
        }
    }

    // Loop thread, or the main thread with the loop lock held; never blocks.
    bool bindLink(uint32_t id, LinkWatch& watch) {
        auto* proxy = static_cast<pw_proxy*>(pw_registry_bind(registry, id, PW_TYPE_INTERFACE_Link,
                                                               PW_VERSION_LINK, 0));
        if (proxy == nullptr) return false;
        watch.proxy = proxy;
        static const pw_link_events linkEvents = [] {
            pw_link_events e{};
            e.version = PW_VERSION_LINK_EVENTS;
            e.info = onLinkInfo;
            return e;
        }();
        pw::addLinkListener(reinterpret_cast<pw_link*>(proxy), &watch.listener, &linkEvents, &watch);
        return true;
    }

    // Loop thread, or the main thread with the loop lock held; never blocks.
    void watchLink(uint32_t id) {
        if (links.count(id) != 0 || registry == nullptr) return;
        auto watch = std::make_unique<LinkWatch>();
        watch->stateSince = monotonicNanos();
        if (!bindLink(id, *watch)) return;
        links.emplace(id, std::move(watch));
    }

    // The daemon (0.3.65) does not always tell a bound link's changes: a link
    // whose port is renegotiated while another consumer of the port is
    // stopped can go on reading "active" to us while the daemon has it
    // negotiating, and no frame reaches anyone. A link bound anew reports its
    // state as it is. Main thread, loop lock held; never blocks.
    void rebindLinks() {
        for (auto& [id, watch] : links) {
            if (watch->proxy != nullptr) {
                spa_hook_remove(&watch->listener);
                pw_proxy_destroy(watch->proxy);
            }
            watch->proxy = nullptr;
            if (!bindLink(id, *watch)) watch->state = PW_LINK_STATE_UNLINKED;
        }
    }

    // Loop thread, or the main thread with the loop lock held; never blocks.
    void watchOurLinks() {
        const uint32_t node = stream != nullptr ? pw_stream_get_node_id(stream) : SPA_ID_INVALID;
        if (node == SPA_ID_INVALID) return;
        for (auto& [id, output] : linkOutputs)
            if (output == node) watchLink(id);
    }

    // Loop thread, or the main thread with the loop lock held; never blocks.
    void unwatchLink(uint32_t id) {
        auto it = links.find(id);
        if (it == links.end()) return;
        if (it->second->proxy != nullptr) {
            spa_hook_remove(&it->second->listener);
            pw_proxy_destroy(it->second->proxy);
        }
        links.erase(it);
    }

    // Loop thread; never blocks.
    static void onGlobal(void* data, uint32_t id, uint32_t, const char* type, uint32_t, const spa_dict* props) {
        auto* self = static_cast<Impl*>(data);
        if (std::strcmp(type, PW_TYPE_INTERFACE_Link) != 0 || props == nullptr) return;
        const char* output = spa_dict_lookup(props, PW_KEY_LINK_OUTPUT_NODE);
        if (output == nullptr) return;
        self->linkOutputs[id] = static_cast<uint32_t>(std::strtoul(output, nullptr, 10));
        self->watchOurLinks();
    }

    // Loop thread; never blocks.
    static void onGlobalRemove(void* data, uint32_t id) {
        auto* self = static_cast<Impl*>(data);
        self->linkOutputs.erase(id);
        self->unwatchLink(id);
    }

    // A consumer agreed to a format: ask for buffers of exactly its size, with
    // room for the frame header. Loop thread; never blocks.
    static void onParamChanged(void* data, uint32_t id, const spa_pod* param) {
        auto* self = static_cast<Impl*>(data);
        if (id != SPA_PARAM_Format) return;
        self->formatAt = monotonicNanos();
        if (param == nullptr) {
            self->hasFormat = false;
            return;
        }
        spa_video_info_raw info{};
        if (spa_format_video_raw_parse(param, &info) < 0 || info.size.width == 0 ||
            info.size.height == 0) {
            self->hasFormat = false;
            return;
        }
        self->formatWidth = static_cast<int>(info.size.width);
        self->formatHeight = static_cast<int>(info.size.height);
        self->formatOrder = info.format == SPA_VIDEO_FORMAT_RGBA ? PixelOrder::RGBA : PixelOrder::BGRA;
        self->hasFormat = true;

        const int stride = static_cast<int>(strideFor(self->formatWidth));
        pw::PodStorage pods;
        const spa_pod* params[2] = {pw::buildVideoBuffers(pods.builder(), stride, self->formatHeight),
                                    pw::buildHeaderMeta(pods.builder())};
        pw_stream_update_params(self->stream, params, 2);
    }

    // The buffers live in sealed memfds the consumer maps as they are: the GL
    // read-back writes the frame once and nobody copies it again.
    // Loop thread; never blocks.
    static void onAddBuffer(void* data, pw_buffer* buffer) {
        auto* self = static_cast<Impl*>(data);
        spa_data& d = buffer->buffer->datas[0];
        if ((d.type & (1u << SPA_DATA_MemFd)) == 0) return;
        const std::size_t size = strideFor(self->formatWidth) * static_cast<std::size_t>(self->formatHeight);
        int fd = memfd_create("ofxSyphon-frame", MFD_CLOEXEC | MFD_ALLOW_SEALING);
        if (fd < 0) return;
        if (ftruncate(fd, static_cast<off_t>(size)) < 0) {
            close(fd);
            return;
        }
        fcntl(fd, F_ADD_SEALS, F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL);
        void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (memory == MAP_FAILED) {
            close(fd);
            return;
        }
        d.type = SPA_DATA_MemFd;
        d.flags = SPA_DATA_FLAG_READWRITE;
        d.fd = fd;
        d.mapoffset = 0;
        d.maxsize = static_cast<uint32_t>(size);
        d.data = memory;
    }

    // Loop thread; never blocks.
    static void onRemoveBuffer(void* data, pw_buffer* buffer) {
        auto* self = static_cast<Impl*>(data);
        if (self->spare == buffer) self->spare = nullptr;
        spa_data& d = buffer->buffer->datas[0];
        if (d.type != SPA_DATA_MemFd || d.data == nullptr) return;
        munmap(d.data, d.maxsize);
        close(static_cast<int>(d.fd));
        d.data = nullptr;
    }

    // --- with the client locked ---------------------------------------------

    // The node, offering frames of the size offered last (a zero-sized window
    // has no format; the first real publish offers its own).
    bool createStream() {
        hasFormat = false;
        streaming = false;
        stream = pw_stream_new(core, name.c_str(),
                               pw_properties_new(PW_KEY_MEDIA_CLASS, "Video/Source",
                                                 PW_KEY_MEDIA_TYPE, "Video",
                                                 PW_KEY_MEDIA_CATEGORY, "Source",
                                                 PW_KEY_NODE_NAME, name.c_str(),
                                                 PW_KEY_NODE_DESCRIPTION, name.c_str(),
                                                 PW_KEY_APP_NAME, kApplicationName,
                                                 nullptr));
        if (stream == nullptr) return false;
        static const pw_stream_events streamEvents = [] {
            pw_stream_events e{};
            e.version = PW_VERSION_STREAM_EVENTS;
            e.state_changed = onStateChanged;
            e.param_changed = onParamChanged;
            e.add_buffer = onAddBuffer;
            e.remove_buffer = onRemoveBuffer;
            return e;
        }();
        pw_stream_add_listener(stream, &streamListener, &streamEvents, this);

        pw::PodStorage pods;
        const spa_pod* params[1] = {pw::buildVideoEnumFormat(pods.builder(), offeredWidth, offeredHeight)};
        return pw_stream_connect(stream, PW_DIRECTION_OUTPUT, PW_ID_ANY,
                                 static_cast<pw_stream_flags>(PW_STREAM_FLAG_DRIVER |
                                                              PW_STREAM_FLAG_ALLOC_BUFFERS),
                                 params, 1) == 0;
    }

    // The node and what watches its links. Destroying the stream sends the
    // node's removal and frees its buffers; nothing waits on the daemon.
    void destroyStream() {
        while (!links.empty()) unwatchLink(links.begin()->first);
        // The listener stays until the stream is gone: destroying it hands
        // back every buffer through onRemoveBuffer, which frees its memfd.
        if (stream != nullptr) pw_stream_destroy(stream);
        stream = nullptr;
        spare = nullptr;
        hasFormat = false;
        streaming = false;
    }

    void destroyObjects() {
        destroyStream();
        linkOutputs.clear();
        if (registry != nullptr) {
            spa_hook_remove(&registryListener);
            pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry));
        }
        registry = nullptr;
    }

    // --- main thread -------------------------------------------------------

    // The lines of what happened to the connection since the last frame, in
    // the order it happened: each loss and each answer after one (or after
    // no daemon at the start) gets its own line. Client locked.
    void reportConnection() {
        while (connectsReported + lossesReported < connects + losses) {
            if (connectsReported == lossesReported) {
                ++connectsReported;
                failureReported = false;
                if (connectsReported > 1 || absenceReported)
                    ofLogNotice(kModule) << "PipeWire is back: frames are shared again";
            } else {
                ++lossesReported;
                ofLogWarning(kModule) << "PipeWire connection lost (the PipeWire daemon went away): "
                                         "frames are no longer shared";
            }
        }
        // A stream's error that comes with the loss of the daemon is the loss's.
        if (!streamError.empty() && !failureReported && client.connected()) {
            failureReported = true;
            ofLogWarning(kModule) << "PipeWire connection lost (" << streamError << "): frames are no longer shared";
            destroyStream();
        }
    }

    // Main thread, loop lock held; does not block. (Pausing the node around
    // the offer would look tidier but leaves pipewiresrc without frames.)
    void offerSize(int width, int height) {
        if (width != offeredWidth || height != offeredHeight) { reoffers = 0; settleNudge = true; }
        lagSince = 0;
        offeredWidth = width;
        offeredHeight = height;
        offeredAt = monotonicNanos();
        sendFormat(width, height);
    }

    // A size one row off, then, once the links are quiet, the window's own
    // again: formats that really change revive the links, and a pipewiresrc
    // consumer, that the same offer again leaves paused or without frames.
    // (Making the node anew would lose pipewiresrc, which asks not to be
    // relinked.) No frame goes out at the other size. Main thread, loop lock held.
    void nudge(int width, int height) {
        nudgedAt = monotonicNanos();
        sendFormat(width, height > 1 ? height - 1 : 2);
    }

    void sendFormat(int width, int height) {
        pw::PodStorage pods;
        const spa_pod* params[1] = {pw::buildVideoEnumFormat(pods.builder(), width, height)};
        pw_stream_update_params(stream, params, 1);
    }

    // Whether some consumer (or our own side) is linked but not carrying the
    // offered size. Links that failed for good take no part. Main thread, loop lock held.
    bool consumerLags(bool agreed) const {
        bool linked = false;
        for (const auto& [id, link] : links) {
            if (link->state == PW_LINK_STATE_ERROR || link->state == PW_LINK_STATE_UNLINKED) continue;
            linked = true;
            if (link->width != offeredWidth || link->height != offeredHeight) return true;
            // Left paused after a renegotiation: the daemon never starts it again.
            if (streaming && link->state == PW_LINK_STATE_PAUSED) return true;
        }
        return linked && !agreed;
    }

    // When the daemon last told of a change to the node's format, on our side
    // or on a link. Main thread, loop lock held.
    int64_t lastFormatNews() const {
        int64_t latest = formatAt;
        for (const auto& [id, link] : links) latest = std::max(latest, link->changedAt);
        return latest;
    }

    // Whether a consumer that stopped (SIGSTOP, a debugger, a hung process)
    // holds our one port, and with it every other consumer. The buffers of
    // the port are shared by all its links, and the daemon (0.3.65) gives
    // one back only when every link has: each frame handed to a stopped
    // consumer is lost to all, until none is free. And a consumer that stops
    // while its link negotiates holds the port in that negotiation.
    // Main thread, client locked.
    bool heldByAStoppedConsumer(int64_t now) const {
        if (drySince != 0 && now - drySince > kHeldNanos) return true;
        for (const auto& [id, link] : links) {
            const bool settling = link->state == PW_LINK_STATE_INIT || link->state == PW_LINK_STATE_NEGOTIATING ||
                                  link->state == PW_LINK_STATE_ALLOCATING;
            if (settling && now - link->stateSince > kStuckNegotiationNanos) return true;
        }
        return false;
    }

    // The node made anew under the same name at the current size: the stopped
    // consumer's link goes with the old one, and the session manager links
    // the consumers that look the node up by name to the new one.
    // Main thread, client locked.
    void remakeNode() {
        drySince = 0;
        destroyStream();
        if (!createStream()) streamError = "could not create the node";
    }

    // Main thread, loop lock held. Returns whether the frame was queued.
    bool publishLocked(int width, int height, FillFn fill, void* fillContext) {
        const int64_t now = monotonicNanos();
        if (now - reboundAt > kRebindNanos) {
            reboundAt = now;
            rebindLinks();
        }
        if (heldByAStoppedConsumer(now)) {
            remakeNode();
            return false;
        }
        if (nudgedAt != 0 && ((formatAt > nudgedAt && now - lastFormatNews() > kNudgeQuietNanos) ||
                              now - nudgedAt > kNudgeNanos)) {
            nudgedAt = 0;
            offerSize(width, height);
        }
        const bool agreed = hasFormat && formatWidth == width && formatHeight == height;
        // After a new size, pipewiresrc can be left without frames on a link
        // that reads active: nothing here tells, so each new size gets one
        // nudge when the daemon has been quiet for a while.
        if (settleNudge && nudgedAt == 0 && width == offeredWidth && height == offeredHeight &&
            now - std::max(offeredAt, lastFormatNews()) > kFirstReofferNanos) {
            settleNudge = false;
            nudge(width, height);
        }
        if (width != offeredWidth || height != offeredHeight) {
            offerSize(width, height);
        } else if (consumerLags(agreed)) {
            // The daemon can pass over a renegotiation on some link while the
            // links of the node settle one another's changes, and never
            // retries; the same offer again renegotiates the links the same
            // way, so another size goes first.
            if (lagSince == 0) lagSince = now;
            const int64_t wait = kFirstReofferNanos << std::clamp(reoffers - 1, 0, 3);
            const int64_t quietSince = std::max({lagSince, offeredAt, lastFormatNews()});
            if (reoffers < kMaxReoffers && now - quietSince > wait && nudgedAt == 0) {
                ++reoffers;
                nudge(width, height);
            }
        } else {
            lagSince = 0;
        }
        if (!streaming || !agreed) {
            drySince = 0;
            return false;
        }

        pw_buffer* buffer = spare != nullptr ? spare : pw_stream_dequeue_buffer(stream);
        spare = nullptr;
        if (buffer == nullptr) {
            if (drySince == 0) drySince = now;
            return false;
        }
        drySince = 0;
        spa_data& d = buffer->buffer->datas[0];
        const std::size_t stride = strideFor(width);
        const std::size_t size = stride * static_cast<std::size_t>(height);
        if (d.data == nullptr || d.maxsize < size ||
            !fill(fillContext, d.data, width, height, stride, formatOrder)) {
            spare = buffer;
            return false;
        }
        d.chunk->offset = 0;
        d.chunk->size = static_cast<uint32_t>(size);
        d.chunk->stride = static_cast<int32_t>(stride);
        d.chunk->flags = SPA_CHUNK_FLAG_NONE;
        if (auto* header = static_cast<spa_meta_header*>(
                spa_buffer_find_meta_data(buffer->buffer, SPA_META_Header, sizeof(spa_meta_header)))) {
            header->flags = 0;
            header->offset = 0;
            header->pts = monotonicNanos();
            header->dts_offset = 0;
            header->seq = frameNumber;
        }
        pw_stream_queue_buffer(stream, buffer);
        pw_stream_trigger_process(stream);
        return true;
    }
};

// ---------------------------------------------------------------------------

FramePublisher::FramePublisher(const std::string& name, int width, int height)
    : impl_(std::make_unique<Impl>(pw::sharedClient())) {
    Impl& p = *impl_;
    p.name = name;
    p.offeredWidth = width > 0 ? width : 1;
    p.offeredHeight = height > 0 ? height : 1;
    // The one wait on the daemon, bounded, so that the line below is true.
    if (!p.client.waitForAnswer(kFirstAnswer)) {
        ofLogWarning(kModule) << "no PipeWire daemon: frames are not shared";
        p.absenceReported = true;
    }
    p.client.addUser(p);
}

FramePublisher::~FramePublisher() {
    Impl& p = *impl_;
    p.client.removeUser(p);
    pw::Client::Lock lock(p.client);
    p.destroyObjects();
}

void FramePublisher::rename(const std::string& name) {
    // A live node's name change reaches neither the registry nor the session
    // manager's lookup by name, so the node is made anew under the new name.
    Impl& p = *impl_;
    pw::Client::Lock lock(p.client);
    p.name = name;
    if (p.core == nullptr) return;
    p.destroyStream();
    if (!p.createStream()) p.streamError = "could not create the node";
}

bool FramePublisher::publish(int width, int height, FillFn fill, void* context) {
    Impl& p = *impl_;
    ++p.frameNumber;
    pw::Client::Lock lock(p.client);
    p.reportConnection();
    if (width <= 0 || height <= 0) {
        // Paused, nothing would be shared anyway: no line.
        if (p.stream != nullptr && !p.zeroSizeReported) {
            ofLogWarning(kModule) << "publishScreen(): the window is " << width << "x" << height
                                  << ", frame skipped";
            p.zeroSizeReported = true;
        }
        return false;
    }
    p.zeroSizeReported = false;
    if (p.stream == nullptr) {
        // Paused: the node made with the next connection starts at this size.
        p.offeredWidth = width;
        p.offeredHeight = height;
        return false;
    }
    return p.publishLocked(width, height, fill, context);
}

}  // namespace of::kit
