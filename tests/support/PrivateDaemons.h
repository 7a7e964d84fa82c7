#pragma once
// A private PipeWire for the tests that kill or stall daemons: the session
// bus, PipeWire, WirePlumber and the null sink of scripts/private-daemons.sh,
// started as the headless session starts its own, in a runtime folder of
// their own. kill() ends PipeWire and WirePlumber (only these, never the
// session's); start() brings them back.

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ChildProcess.h"
#include "TempFolder.h"

namespace testsupport {

class PrivatePipeWire {
public:
    PrivatePipeWire();
    ~PrivatePipeWire();
    PrivatePipeWire(const PrivatePipeWire&) = delete;
    PrivatePipeWire& operator=(const PrivatePipeWire&) = delete;

    // Starts what is not running; false (and the script's one line on stderr)
    // when a daemon did not come up.
    bool start();
    void kill();
    // Sends the signal to PipeWire and WirePlumber (SIGSTOP hangs them, SIGCONT goes on).
    void signal(int number);
    const std::string& runtimeDir() const { return dir_.path(); }
    // The environment a program needs to reach these daemons and nothing else.
    std::vector<std::string> environment() const;

    // Also in the environment: ALSA's default device on the session's daemon
    // instead, so that the sound stays when these daemons go.
    std::vector<std::string> environmentWithSessionSound();

private:
    // One part of the script run as its daemons' parent, and their pids.
    struct Part {
        std::unique_ptr<ChildProcess> parent;
        std::vector<pid_t> daemons;
    };
    bool startPart(Part& part, const char* name);
    void stopPart(Part& part);

    TempFolder dir_;
    Part bus_, pipewire_;
};

// Sets environment variables of this process for its lifetime (the rule of
// applyEnvironment: an empty value unsets one), then puts back what was there.
class ScopedEnvironment {
public:
    explicit ScopedEnvironment(const std::vector<std::string>& entries);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace testsupport
