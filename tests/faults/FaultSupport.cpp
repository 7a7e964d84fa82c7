/*
 * Implements the helpers that the fault tests share, over a running copy of the program. paceOf
 * reduces received frame stamps to frame periods, gstReceiverArgs builds a gst-launch command
 * line, expectRunningThenCleanEnd ends the program with SIGTERM and checks its status and output,
 * and footprintOf reads descriptor, thread and memory counts from /proc. Screen wraps one Xlib
 * display connection, opened in its constructor and closed in its destructor, through which every
 * one of its methods reaches the program's window. stylesChange takes two Screen grabs an interval
 * apart and counts the pixels that differ.
 */
#include "FaultSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// Last: Xlib's macros (None, Bool, Status, ...) clash with names in the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "XSend.h"

namespace testsupport {

// The publish times are divided by the frame numbers they span, so that frames dropped on the way
// do not lengthen the period. For example, first seq 10 at pts 0 and last seq 70 at pts 1e9 ns
// give 1e9 / 1e6 / 60 = 16.67 ms. With fewer than two stamps only the frame count is set.
Pace paceOf(const std::vector<Frame>& stamps) {
    Pace pace;
    pace.frames = stamps.size();
    if (stamps.size() < 2) return pace;
    const Frame& first = stamps.front();
    const Frame& last = stamps.back();
    if (last.seq > first.seq) pace.meanPeriodMs = double(last.pts - first.pts) / 1e6 / double(last.seq - first.seq);
    for (std::size_t i = 1; i < stamps.size(); ++i) {
        const uint64_t span = stamps[i].seq - stamps[i - 1].seq;
        // Two stamps with the same frame number would divide by zero, so the pair is skipped.
        if (span == 0) continue;
        pace.longestGapMs = std::max(pace.longestGapMs, double(stamps[i].pts - stamps[i - 1].pts) / 1e6 / double(span));
    }
    return pace;
}

// stdbuf -oL makes gst-launch's stdout line-buffered. target-object picks the node by its name,
// the caps fix BGRA, and fakesink with silent=false prints a line for each buffer.
std::vector<std::string> gstReceiverArgs(bool everyFrame) {
    std::vector<std::string> args{which("stdbuf"), "-oL", "gst-launch-1.0", "-v", "pipewiresrc",
                                  "target-object=ScreenOutput", "!", "video/x-raw,format=BGRA", "!", "fakesink"};
    if (everyFrame) args.push_back("silent=false");
    return args;
}

void expectRunningThenCleanEnd(ChildProcess& app, const std::string& out, const std::string& err) {
    EXPECT_TRUE(app.running());
    app.signal(SIGTERM);
    const auto status = app.wait(10s);
    // On a timeout the child is killed so that it does not outlive the test; status stays empty,
    // so the check below fails with "no end on SIGTERM".
    if (!status) app.signal(SIGKILL);
    EXPECT_EQ(status, 0) << (status ? "ended by signal " + std::to_string(app.termSignal) : "no end on SIGTERM");
    EXPECT_EQ(app.out(), out);
    EXPECT_EQ(app.err(), err);
}

// Errors are swallowed through the error_code: a process that has gone, or an unreadable folder,
// gives an end iterator and so a count of 0. The count of entries in fd gives the descriptors, and
// the count in task gives the threads.
Footprint footprintOf(pid_t pid) {
    Footprint footprint;
    const std::string proc = "/proc/" + std::to_string(pid);
    std::error_code ignored;
    for (auto it = std::filesystem::directory_iterator(proc + "/fd", ignored);
         it != std::filesystem::directory_iterator(); it.increment(ignored))
        ++footprint.fds;
    for (auto it = std::filesystem::directory_iterator(proc + "/task", ignored);
         it != std::filesystem::directory_iterator(); it.increment(ignored))
        ++footprint.threads;
    std::ifstream status(proc + "/status");
    for (std::string line; std::getline(status, line);) {
        // std::stol skips the spaces after "VmRSS:" and stops at " kB", leaving the number of
        // kilobytes.
        if (line.rfind("VmRSS:", 0) == 0) footprint.rssKb = std::stol(line.substr(6));
    }
    return footprint;
}

// ---------------------------------------------------------------------------

struct Screen::Impl {
    // Null when XOpenDisplay failed; grab then returns an empty vector.
    Display* display = nullptr;
};

namespace {
// A window that went away mid-request is the test's business, not a reason to end it.
int ignoreXError(Display*, XErrorEvent*) { return 0; }
}  // namespace

Screen::Screen() : impl_(std::make_unique<Impl>()) {
    // The handler is process-wide and is set before the connection opens, so an X error about a
    // vanished window returns 0 instead of reaching Xlib's default handler, which ends the
    // process.
    XSetErrorHandler(ignoreXError);
    impl_->display = XOpenDisplay(nullptr);
}

Screen::~Screen() {
    if (impl_->display) XCloseDisplay(impl_->display);
}

// Row-major: the pixel at (column, row) lands at index row * width + column. The mask drops every
// bit above the 24 colour bits. A failed XGetImage, for instance for a rectangle outside the
// window, gives an empty vector.
std::vector<uint32_t> Screen::grab(unsigned long window, int x, int y, int width, int height) {
    std::vector<uint32_t> pixels;
    if (!impl_->display) return pixels;
    XImage* image = XGetImage(impl_->display, window, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image) return pixels;
    pixels.reserve(size_t(width) * height);
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            pixels.push_back(uint32_t(XGetPixel(image, column, row) & 0xffffff));
        }
    }
    XDestroyImage(image);
    return pixels;
}

void Screen::sendCloseButton(unsigned long window) { testsupport::sendCloseButton(impl_->display, window); }

void Screen::sendKey(unsigned long window, const std::string& keysym) {
    testsupport::sendKey(impl_->display, window, keysym.c_str());
}

void Screen::resize(unsigned long window, int width, int height) {
    XResizeWindow(impl_->display, window, unsigned(width), unsigned(height));
    // XSync waits until the server has handled the request, so a later size() or grab sees the new
    // size.
    XSync(impl_->display, False);
}

std::pair<int, int> Screen::size(unsigned long window) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(impl_->display, window, &attributes)) return {0, 0};
    return {attributes.width, attributes.height};
}

int stylesChange(Screen& screen, unsigned long window, std::chrono::milliseconds interval) {
    constexpr int x = 300, y = 0, width = 780, height = 720;
    const auto before = screen.grab(window, x, y, width, height);
    std::this_thread::sleep_for(interval);
    const auto after = screen.grab(window, x, y, width, height);
    // A short or empty grab from either call counts as unreadable rather than as a change.
    if (before.size() != size_t(width) * height || after.size() != before.size()) return -1;
    int changed = 0;
    for (std::size_t i = 0; i < before.size(); ++i) changed += before[i] != after[i];
    return changed;
}

}  // namespace testsupport
