/*
 * Runs a private set of daemons through scripts/private-daemons.sh, once for the "bus" part and
 * once for the "pipewire" part. Each run is a ChildProcess whose stdout lists its daemons' names
 * and pids and then "ready". Those pids are what signal() and kill() target. ScopedEnvironment
 * saves the variables it is given, applies them, and restores them on destruction.
 */
#include "PrivateDaemons.h"

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace testsupport {

namespace {

// TEST_SOURCE_DIR is a compile-time definition naming the source tree.
const std::string kScript = std::string(TEST_SOURCE_DIR) + "/scripts/private-daemons.sh";

}  // namespace

PrivatePipeWire::PrivatePipeWire() = default;

PrivatePipeWire::~PrivatePipeWire() {
    // Parts stop in the reverse of the order in which start() brings them up.
    stopPart(pipewire_);
    stopPart(bus_);
}

bool PrivatePipeWire::startPart(Part& part, const char* name) {
    // A part whose script still runs is left alone, so start() brings back only what is gone.
    if (part.parent && part.parent->running()) return true;
    part.parent = std::make_unique<ChildProcess>(std::vector<std::string>{which("bash"), kScript, runtimeDir(), name});
    // The pids of an earlier run are forgotten before the new run's output is read.
    part.daemons.clear();
    // The script bounds each daemon's wait and says which one failed; this
    // bound only catches a script that hangs.
    const auto answered = [&] {
        // Either "ready" on stdout or the script's exit ends the wait.
        return part.parent->out().find("ready\n") != std::string::npos || !part.parent->running();
    };
    if (!waitUntil(answered, 3min)) {
        std::fprintf(stderr, "PrivatePipeWire: private-daemons.sh %s gave no answer within 3 min\n", name);
        return false;
    }
    // The script ended without "ready", so its stderr names the daemon that failed.
    if (!part.parent->running()) {
        std::fprintf(stderr, "%s", part.parent->err().c_str());
        return false;
    }
    // The output is read as name and pid pairs. For "pipewire 12\nwireplumber 34\nready\n", 12 and
    // 34 are kept, and reading the pid after "ready" fails, which ends the loop.
    std::istringstream lines(part.parent->out());
    std::string daemon;
    pid_t pid = 0;
    while (lines >> daemon >> pid) part.daemons.push_back(pid);
    return true;
}

void PrivatePipeWire::stopPart(Part& part) {
    if (!part.parent) return;
    if (part.parent->running()) {
        part.parent->signal(SIGTERM);
        // The script gets up to 5 s to end after SIGTERM.
        part.parent->wait(5s);
    }
    part.parent.reset();
    part.daemons.clear();
}

// The bus comes first, and a failure there skips the pipewire part.
bool PrivatePipeWire::start() { return startPart(bus_, "bus") && startPart(pipewire_, "pipewire"); }

void PrivatePipeWire::signal(int number) {
    // Only the pipewire part's daemons get the signal, never the bus.
    for (pid_t pid : pipewire_.daemons) ::kill(pid, number);
}

void PrivatePipeWire::kill() {
    signal(SIGKILL);
    // The script reaps them, then ends: nothing of theirs is left to run.
    waitUntil([&] { return !pipewire_.parent || !pipewire_.parent->running(); }, 5s);
    // Dropping the finished script lets the next start() run it afresh.
    stopPart(pipewire_);
    // A killed daemon leaves its socket behind: start() waits for a new one.
    std::error_code ignored;
    std::filesystem::remove(runtimeDir() + "/pipewire-0", ignored);
    std::filesystem::remove(runtimeDir() + "/pipewire-0.lock", ignored);
}

std::vector<std::string> PrivatePipeWire::environment() const {
    // The empty entries clear variables that could steer a client to another daemon, since an
    // empty value unsets.
    return {"XDG_RUNTIME_DIR=" + runtimeDir(), "DBUS_SESSION_BUS_ADDRESS=unix:path=" + runtimeDir() + "/bus",
            "PIPEWIRE_REMOTE=", "PIPEWIRE_RUNTIME_DIR=", "PULSE_SERVER="};
}

std::vector<std::string> PrivatePipeWire::environmentWithSessionSound() {
    // A whole ALSA configuration of its own: the system's would point the
    // default device back at PIPEWIRE_REMOTE / XDG_RUNTIME_DIR.
    const std::string config = runtimeDir() + "/alsa.conf";
    const char* session = std::getenv("XDG_RUNTIME_DIR");
    const std::string server = std::string(session ? session : "") + "/pipewire-0";
    // The file is rewritten on each call.
    std::ofstream(config) << "pcm.!default { type pipewire server \"" << server
                          << "\" playback_node \"-1\" capture_node \"-1\" }\n"
                          << "ctl.!default { type pipewire server \"" << server << "\" }\n";
    auto env = environment();
    env.push_back("ALSA_CONFIG_PATH=" + config);
    return env;
}

// ---------------------------------------------------------------------------

ScopedEnvironment::ScopedEnvironment(const std::vector<std::string>& entries) {
    for (const std::string& entry : entries) {
        // The name runs up to the first '=', or covers the whole entry when there is none.
        const std::string name = entry.substr(0, entry.find('='));
        const char* old = std::getenv(name.c_str());
        // A nullopt records that the variable was unset, so the destructor removes it again.
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    }
    applyEnvironment(entries);
}

ScopedEnvironment::~ScopedEnvironment() {
    // Each saved value is written back with overwrite on, and each absent one is unset.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
        else unsetenv(it->first.c_str());
    }
}

}  // namespace testsupport
