#pragma once
// What the fault tests share: the real program, its window seen through X,
// private runtime folders and a private PipeWire that a test may kill.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "PipeWireReceiver.h"

// Whether this build (and so the program it tests) runs under AddressSanitizer:
// g++ says so with __SANITIZE_ADDRESS__, clang with __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define FAULTS_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FAULTS_UNDER_ASAN 1
#endif
#endif

namespace faults {

#if defined(FAULTS_UNDER_ASAN)
inline constexpr bool kUnderAddressSanitizer = true;
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif

using namespace std::chrono_literals;

inline const std::string kBinary = std::string(TEST_BIN_DIR) + "/visualizer";

// Polls until `done` holds or the deadline passes; returns the last answer.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline);

// The program still running, then ended by SIGTERM: status 0 within 10 s
// (killed otherwise) and exactly this output (gtest expectations).
void expectRunningThenCleanEnd(testsupport::ChildProcess& app, const std::string& out, const std::string& err);

// A 0700 folder under /tmp, removed with everything in it at the end.
class PrivateDir {
public:
    PrivateDir();
    ~PrivateDir();
    PrivateDir(const PrivateDir&) = delete;
    PrivateDir& operator=(const PrivateDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// A copy of the program in a folder of its own without the data folder: it plays nothing.
class CopyWithoutData {
public:
    CopyWithoutData();
    const std::string& binary() const { return binary_; }
    // Where the copy looks for its data, with the trailing slash.
    std::string dataFolder() const { return dir_.path() + "/data/"; }

private:
    PrivateDir dir_;
    std::string binary_;
};

// Whether the daemon behind `runtimeDir` (the session's when empty) lists the node.
bool nodeListed(const std::string& name, const std::string& runtimeDir = "");
// The application names of the clients that the process `pid` has on that daemon.
std::vector<std::string> clientsOf(pid_t pid, const std::string& runtimeDir = "");

// The program's visible window, waited for; 0 when none appeared.
unsigned long windowOf(pid_t pid, std::chrono::milliseconds deadline = 60s);

// What a process holds, read from /proc: open file descriptors, threads and
// resident memory.
struct Footprint {
    int fds = 0;
    int threads = 0;
    long rssKb = 0;
};
Footprint footprintOf(pid_t pid);

// Whether an independent receiver (GStreamer's pipewiresrc, on the daemon
// behind `runtimeDir`) gets `count` frames of width x height from the node.
bool gstReceives(const std::string& runtimeDir, const std::string& node, int width, int height, int count = 3);

// One connection to the session's X server.
class Screen {
public:
    Screen();
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // The window's pixels in the rectangle, 0xRRGGBB each; empty when unreadable.
    std::vector<uint32_t> grab(unsigned long window, int x, int y, int width, int height);
    // What a window manager sends for the close button.
    void sendCloseButton(unsigned long window);
    // A press and release of the key named by its X keysym name.
    void sendKey(unsigned long window, const std::string& keysym);
    void resize(unsigned long window, int width, int height);
    // The window's size as the server has it.
    std::pair<int, int> size(unsigned long window);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// How many pixels of the four spectrum styles (start layout, clear of the
// panels) change within `interval`; -1 when the window could not be read.
int stylesChange(Screen& screen, unsigned long window, std::chrono::milliseconds interval = 500ms);

// A receiver of the program's frames that keeps only their stamps and sizes,
// never the pixels, so that it can follow the stream at full rate for seconds.
inline const PipeWireReceiver::Options kStampsOnly{
    .accepted = std::nullopt, .keep = PipeWireReceiver::Keep::Stamps, .dontReconnect = false, .name = "pace-receiver"};

// The program's frame period seen through the frames received: the publish
// times over the frame numbers they span, in ms.
struct Pace {
    double meanPeriodMs = 0;  // over the whole run of frames
    double longestGapMs = 0;  // the largest time per frame between two received frames
    std::size_t frames = 0;
};
Pace paceOf(const std::vector<ReceivedFrame>& frames);

// PipeWire, WirePlumber and a null sink as the default sink, with a session
// bus of their own (WirePlumber needs one) in a runtime folder of their own,
// as the headless session starts them. kill() ends PipeWire and WirePlumber
// (only these, never the session's); start() brings them back.
class PrivatePipeWire {
public:
    PrivatePipeWire();
    ~PrivatePipeWire();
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
    PrivateDir dir_;
    std::unique_ptr<testsupport::ChildProcess> bus_, pipewire_, wireplumber_;
};

// Sets environment variables of this process for its lifetime (an empty
// value unsets one), then puts back what was there.
class ScopedEnvironment {
public:
    explicit ScopedEnvironment(const std::vector<std::string>& entries);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace faults
