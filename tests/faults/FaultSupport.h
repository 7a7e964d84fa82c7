#pragma once
// What the fault tests share: the real program, its window seen through X,
// and the pace of its frames. The private daemons, folders and the registry
// are the support library's (PrivateDaemons.h, TempFolder.h, Registry.h).

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "PipeWireReceiver.h"
#include "PrivateDaemons.h"
#include "Program.h"
#include "Registry.h"
#include "TempFolder.h"

// Whether this build (and so the program it tests) runs under AddressSanitizer:
// g++ says so with __SANITIZE_ADDRESS__, clang with __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define FAULTS_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FAULTS_UNDER_ASAN 1
#endif
#endif

namespace testsupport {

#if defined(FAULTS_UNDER_ASAN)
inline constexpr bool kUnderAddressSanitizer = true;
#else
inline constexpr bool kUnderAddressSanitizer = false;
#endif

using namespace std::chrono_literals;

// The program still running, then ended by SIGTERM: status 0 within 10 s
// (killed otherwise) and exactly this output (gtest expectations).
void expectRunningThenCleanEnd(ChildProcess& app, const std::string& out, const std::string& err);

// What a process holds, read from /proc: open file descriptors, threads and
// resident memory.
struct Footprint {
    int fds = 0;
    int threads = 0;
    long rssKb = 0;
};
Footprint footprintOf(pid_t pid);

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

// How many pixels of the spectrum styles change, the most of two intervals:
// the loop's pattern repeats every second, and with the silent sink's exact
// pace two pictures a whole number of beats apart can be alike.
inline int spectrumChange(Screen& screen, unsigned long window) {
    return std::max(stylesChange(screen, window, 700ms), stylesChange(screen, window, 1100ms));
}

// A receiver of the program's frames that keeps only their stamps and sizes,
// never the pixels, so that it can follow the stream at full rate for seconds.
inline const PipeWireReceiver::Options kStampsOnly{
    .accepted = std::nullopt, .keep = PipeWireReceiver::Keep::Stamps, .dontReconnect = false, .name = "pace-receiver"};

// gst-launch receiving the program's node by name, verbose and line-buffered
// so that its output can be read as it comes: the caps, and with everyFrame a
// line with "chain" for each frame taken.
std::vector<std::string> gstReceiverArgs(bool everyFrame = false);

// The program's frame period seen through the frames received: the publish
// times over the frame numbers they span, in ms.
struct Pace {
    double meanPeriodMs = 0;  // over the whole run of frames
    double longestGapMs = 0;  // the largest time per frame between two received frames
    std::size_t frames = 0;
};
Pace paceOf(const std::vector<Frame>& frames);

}  // namespace testsupport
