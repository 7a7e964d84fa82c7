/*
 * Sets up PipeWire once per process: a guarded pw_init, then a log whose methods all drop their
 * message, installed in place of PipeWire's own with the global level set to none.
 */
#include "PipeWireSupport.h"

#include <pipewire/pipewire.h>
#include <spa/support/log.h>

#include <cstdarg>
#include <mutex>

namespace of::kit {

namespace {

void dropLog(void*, spa_log_level, const char*, int, const char*, const char*, ...) {}
void dropLogv(void*, spa_log_level, const char*, int, const char*, const char*, va_list) {}
void dropLogt(void*, spa_log_level, const spa_log_topic*, const char*, int, const char*, const char*, ...) {}
void dropLogtv(void*, spa_log_level, const spa_log_topic*, const char*, int, const char*, const char*, va_list) {}
// Topics registered through this log also get level none, so per-topic filtering stays off as well
// as the global level.
void dropTopicInit(void*, spa_log_topic* topic) { topic->level = SPA_LOG_LEVEL_NONE; }

const spa_log_methods kSilentMethods = {SPA_VERSION_LOG_METHODS, dropLog, dropLogv, dropLogt, dropLogtv,
                                        dropTopicInit};
// The interface carries no instance data, which is why every method ignores its first argument.
spa_log silentLog = {{SPA_TYPE_INTERFACE_Log, SPA_VERSION_LOG, {&kSilentMethods, nullptr}}, SPA_LOG_LEVEL_NONE};

}  // namespace

void initPipeWireOnce() {
    // pw_init itself is not thread-safe.
    static std::once_flag once;
    std::call_once(once, [] {
        pw_init(nullptr, nullptr);
        // Installed right after pw_init, inside the same once-guard, so no other thread's call can
        // run between them.
        pw_log_set(&silentLog);
        pw_log_set_level(SPA_LOG_LEVEL_NONE);
    });
}

}  // namespace of::kit
