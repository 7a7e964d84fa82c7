#pragma once
// Every use of SPA's macros in the program: the pods that describe streams,
// and the interface calls that PipeWire writes as macros. The macros expand
// to compound literals and statement expressions, which C++ only has as
// extensions; SpaMacros.cpp is the one file compiled with those warnings off.
//
// Threads: the builders touch only the builder given. The calls follow the
// PipeWire object's own rules (the client's lock held, see PipeWireClient.h).

#include <cstdint>
#include <optional>

#include <pipewire/pipewire.h>
#include <spa/pod/builder.h>

#include "ofFrameCapture.h"

namespace of::kit::pw {

// Room for the parameters of one stream call; what is built in it lives as
// long as it does.
class PodStorage {
public:
    PodStorage() { spa_pod_builder_init(&builder_, bytes_, sizeof bytes_); }
    PodStorage(const PodStorage&) = delete;
    PodStorage& operator=(const PodStorage&) = delete;
    spa_pod_builder* builder() { return &builder_; }

private:
    uint8_t bytes_[1024];
    spa_pod_builder builder_{};
};

// A publisher's offer at one size: BGRA first (the fastest GL read-back), then
// RGBA; a variable rate, a frame at each publish, at most 1000 a second.
const spa_pod* buildVideoEnumFormat(spa_pod_builder* b, int width, int height);
// A consumer's: any size and rate, in `only` or else either order.
const spa_pod* buildVideoEnumFormatAnySize(spa_pod_builder* b, std::optional<PixelOrder> only);
// Buffers of one frame each in memfds, 2 to 8 of them, 4 preferred.
const spa_pod* buildVideoBuffers(spa_pod_builder* b, int stride, int height);
// The header that carries each buffer's sequence number and time.
const spa_pod* buildHeaderMeta(spa_pod_builder* b);
// Interleaved 32-bit float stereo (FL FR) at `rate`.
const spa_pod* buildAudioFormat(spa_pod_builder* b, int rate);

void addCoreListener(pw_core* core, spa_hook* hook, const pw_core_events* events, void* data);
void addRegistryListener(pw_registry* registry, spa_hook* hook, const pw_registry_events* events, void* data);
void addLinkListener(pw_link* link, spa_hook* hook, const pw_link_events* events, void* data);
// The sequence number of the round trip's answer, or a negative errno.
int syncCore(pw_core* core);

spa_source* addTimer(pw_loop* loop, void (*onTimer)(void* data, uint64_t expirations), void* data);
// A zero `value` disarms the timer.
void updateTimer(pw_loop* loop, spa_source* timer, const timespec& value);
void destroySource(pw_loop* loop, spa_source* source);

}  // namespace of::kit::pw
