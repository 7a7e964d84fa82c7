/*
 * Builds the SPA pods that describe video and audio streams, and wraps PipeWire's macro-written
 * interface calls as plain functions so the macros expand in this one file. Each builder writes
 * into the spa_pod_builder it is given and returns a pointer into that builder's memory, so the
 * pod lives only as long as that storage. The wrappers pass their arguments straight to the
 * PipeWire call, adding only fixed values such as the core id and sequence 0 for a sync.
 */
#include "SpaMacros.h"

#include <spa/param/audio/format-utils.h>
#include <spa/param/video/format-utils.h>

namespace of::kit::pw {

// --- pods -------------------------------------------------------------------

const spa_pod* buildVideoEnumFormat(spa_pod_builder* b, int width, int height) {
    // The size is a single value, not a range, so only a consumer that takes exactly this width
    // and height can match.
    spa_rectangle size = SPA_RECTANGLE(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    // A framerate of 0/1 marks a variable rate; the actual bound is the maxFramerate choice,
    // default 120 within 1 to 1000.
    spa_fraction rate = SPA_FRACTION(0, 1);
    spa_fraction maxRate = SPA_FRACTION(120, 1);
    spa_fraction minRate = SPA_FRACTION(1, 1);
    spa_fraction topRate = SPA_FRACTION(1000, 1);
    // The count 3 in SPA_POD_CHOICE_ENUM_Id includes the default, so BGRA appears twice, as
    // default and as first alternative, followed by RGBA.
    return static_cast<const spa_pod*>(spa_pod_builder_add_object(
        b, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat,
        SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
        SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw),
        SPA_FORMAT_VIDEO_format,
        SPA_POD_CHOICE_ENUM_Id(3, SPA_VIDEO_FORMAT_BGRA, SPA_VIDEO_FORMAT_BGRA, SPA_VIDEO_FORMAT_RGBA),
        SPA_FORMAT_VIDEO_size, SPA_POD_Rectangle(&size),
        SPA_FORMAT_VIDEO_framerate, SPA_POD_Fraction(&rate),
        SPA_FORMAT_VIDEO_maxFramerate,
        SPA_POD_CHOICE_RANGE_Fraction(&maxRate, &minRate, &topRate)));
}

const spa_pod* buildVideoEnumFormatAnySize(spa_pod_builder* b, std::optional<PixelOrder> only) {
    // Size defaults to 1280x720 within 1x1 to 8192x8192; the framerate range starts at 0/1, so a
    // variable-rate producer also matches.
    spa_rectangle size = SPA_RECTANGLE(1280, 720), minSize = SPA_RECTANGLE(1, 1),
                  maxSize = SPA_RECTANGLE(8192, 8192);
    spa_fraction rate = SPA_FRACTION(0, 1), minRate = SPA_FRACTION(0, 1), maxRate = SPA_FRACTION(1000, 1);
    spa_pod_frame f;
    // Built with push and pop rather than one add_object call, so the format property can differ
    // by branch; each spa_pod_builder_add list ends with 0.
    spa_pod_builder_push_object(b, &f, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat);
    spa_pod_builder_add(b, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
                        SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), 0);
    if (only) {
        // Any order other than RGBA yields BGRA.
        const uint32_t format = *only == PixelOrder::RGBA ? SPA_VIDEO_FORMAT_RGBA : SPA_VIDEO_FORMAT_BGRA;
        spa_pod_builder_add(b, SPA_FORMAT_VIDEO_format, SPA_POD_Id(format), 0);
    } else {
        spa_pod_builder_add(b, SPA_FORMAT_VIDEO_format,
                            SPA_POD_CHOICE_ENUM_Id(3, SPA_VIDEO_FORMAT_BGRA, SPA_VIDEO_FORMAT_BGRA,
                                                   SPA_VIDEO_FORMAT_RGBA),
                            0);
    }
    spa_pod_builder_add(b, SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&size, &minSize, &maxSize),
                        SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction(&rate, &minRate, &maxRate), 0);
    // Closes the frame opened by push and returns the finished object.
    return static_cast<const spa_pod*>(spa_pod_builder_pop(b, &f));
}

// Buffer size is stride times height, one block each: a 1280-pixel row at 4 bytes has stride 5120,
// so 720 rows give 3,686,400 bytes.
const spa_pod* buildVideoBuffers(spa_pod_builder* b, int stride, int height) {
    return static_cast<const spa_pod*>(spa_pod_builder_add_object(
        b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers,
        SPA_PARAM_BUFFERS_buffers, SPA_POD_CHOICE_RANGE_Int(4, 2, 8),
        SPA_PARAM_BUFFERS_blocks, SPA_POD_Int(1),
        SPA_PARAM_BUFFERS_size, SPA_POD_Int(stride * height),
        SPA_PARAM_BUFFERS_stride, SPA_POD_Int(stride),
        SPA_PARAM_BUFFERS_dataType, SPA_POD_CHOICE_FLAGS_Int(1 << SPA_DATA_MemFd)));
}

// The size lets the stream reserve room for exactly one spa_meta_header per buffer.
const spa_pod* buildHeaderMeta(spa_pod_builder* b) {
    return static_cast<const spa_pod*>(spa_pod_builder_add_object(
        b, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta,
        SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Header),
        SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_header))));
}

const spa_pod* buildAudioFormat(spa_pod_builder* b, int rate) {
    // Zero-initialised so flags and the unused channel positions stay zero.
    spa_audio_info_raw format{};
    format.format = SPA_AUDIO_FORMAT_F32;
    format.rate = static_cast<uint32_t>(rate);
    format.channels = 2;
    format.position[0] = SPA_AUDIO_CHANNEL_FL;
    format.position[1] = SPA_AUDIO_CHANNEL_FR;
    return spa_format_audio_raw_build(b, SPA_PARAM_EnumFormat, &format);
}

// --- interface calls ----------------------------------------------------------

void addCoreListener(pw_core* core, spa_hook* hook, const pw_core_events* events, void* data) {
    pw_core_add_listener(core, hook, events, data);
}

void addRegistryListener(pw_registry* registry, spa_hook* hook, const pw_registry_events* events, void* data) {
    pw_registry_add_listener(registry, hook, events, data);
}

void addLinkListener(pw_link* link, spa_hook* hook, const pw_link_events* events, void* data) {
    pw_link_add_listener(link, hook, events, data);
}

// Asks the core object itself (PW_ID_CORE) with sequence 0; the daemon answers with a done event
// that carries the returned number.
int syncCore(pw_core* core) { return pw_core_sync(core, PW_ID_CORE, 0); }

spa_source* addTimer(pw_loop* loop, void (*onTimer)(void* data, uint64_t expirations), void* data) {
    return pw_loop_add_timer(loop, onTimer, data);
}

void updateTimer(pw_loop* loop, spa_source* timer, const timespec& value) {
    // Copied because pw_loop_update_timer takes a non-const pointer; no interval makes the timer
    // one-shot, and false makes the value relative.
    timespec copy = value;
    pw_loop_update_timer(loop, timer, &copy, nullptr, false);
}

void destroySource(pw_loop* loop, spa_source* source) { pw_loop_destroy_source(loop, source); }

}  // namespace of::kit::pw
