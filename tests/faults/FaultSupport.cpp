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

namespace faults {

using testsupport::ChildProcess;
using testsupport::runCommand;

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return done();
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

Pace paceOf(const std::vector<ReceivedFrame>& stamps) {
    Pace pace;
    pace.frames = stamps.size();
    if (stamps.size() < 2) return pace;
    const ReceivedFrame& first = stamps.front();
    const ReceivedFrame& last = stamps.back();
    if (last.seq > first.seq) pace.meanPeriodMs = double(last.pts - first.pts) / 1e6 / double(last.seq - first.seq);
    for (std::size_t i = 1; i < stamps.size(); ++i) {
        const uint64_t span = stamps[i].seq - stamps[i - 1].seq;
        if (span == 0) continue;
        pace.longestGapMs = std::max(pace.longestGapMs, double(stamps[i].pts - stamps[i - 1].pts) / 1e6 / double(span));
    }
    return pace;
}

void expectRunningThenCleanEnd(ChildProcess& app, const std::string& out, const std::string& err) {
    EXPECT_TRUE(app.running());
    app.signal(SIGTERM);
    const auto status = app.wait(10s);
    if (!status) app.signal(SIGKILL);
    EXPECT_EQ(status, 0) << (status ? "ended by signal " + std::to_string(app.termSignal) : "no end on SIGTERM");
    EXPECT_EQ(app.out(), out);
    EXPECT_EQ(app.err(), err);
}

PrivateDir::PrivateDir() {
    char pattern[] = "/tmp/visualizer-faults.XXXXXX";
    if (char* made = mkdtemp(pattern)) path_ = made;
    chmod(path_.c_str(), 0700);
}

PrivateDir::~PrivateDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

CopyWithoutData::CopyWithoutData() : binary_(dir_.path() + "/visualizer") {
    std::filesystem::copy_file(kBinary, binary_);
}

namespace {

std::string withRuntime(const std::string& runtimeDir, const std::string& command) {
    if (runtimeDir.empty()) return command + " 2>/dev/null";
    return "XDG_RUNTIME_DIR='" + runtimeDir + "' " + command + " 2>/dev/null";
}

// pw-cli's listing as one block of lines per object.
std::vector<std::string> objects(const std::string& listing) {
    std::vector<std::string> result;
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("\tid ", 0) == 0 || result.empty()) result.emplace_back();
        result.back() += line + "\n";
    }
    return result;
}

// The value of `key = "value"` in one object's block, or "".
std::string property(const std::string& block, const std::string& key) {
    const std::string marker = key + " = \"";
    const auto at = block.find(marker);
    if (at == std::string::npos) return "";
    const auto start = at + marker.size();
    return block.substr(start, block.find('"', start) - start);
}

std::string which(const std::string& program) {
    std::string path = runCommand("command -v " + program);
    while (!path.empty() && path.back() == '\n') path.pop_back();
    return path;
}

}  // namespace

bool nodeListed(const std::string& name, const std::string& runtimeDir) {
    for (const std::string& node : objects(runCommand(withRuntime(runtimeDir, "pw-cli ls Node")))) {
        if (property(node, "node.name") == name) return true;
    }
    return false;
}

std::vector<std::string> clientsOf(pid_t pid, const std::string& runtimeDir) {
    std::vector<std::string> names;
    for (const std::string& client : objects(runCommand(withRuntime(runtimeDir, "pw-cli ls Client")))) {
        if (property(client, "pipewire.sec.pid") == std::to_string(pid)) {
            names.push_back(property(client, "application.name"));
        }
    }
    return names;
}

unsigned long windowOf(pid_t pid, std::chrono::milliseconds deadline) {
    std::string found;
    waitUntil(
        [&] {
            found = runCommand("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null");
            return !found.empty();
        },
        deadline);
    return found.empty() ? 0 : std::stoul(found);
}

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
        if (line.rfind("VmRSS:", 0) == 0) footprint.rssKb = std::stol(line.substr(6));
    }
    return footprint;
}

bool gstReceives(const std::string& runtimeDir, const std::string& node, int width, int height, int count) {
    const std::string file = testsupport::tempPath("frames.rgba");
    runCommand(withRuntime(runtimeDir, "timeout 20 gst-launch-1.0 -q pipewiresrc target-object=" + node +
                                           " num-buffers=" + std::to_string(count) +
                                           " ! videoconvert ! video/x-raw,format=RGBA ! filesink location=" + file +
                                           " >/dev/null"));
    const auto size = std::filesystem::exists(file) ? std::filesystem::file_size(file) : 0;
    std::filesystem::remove(file);
    return size == std::uintmax_t(width) * height * 4 * count;
}

// ---------------------------------------------------------------------------

struct Screen::Impl {
    Display* display = nullptr;
};

namespace {
// A window that went away mid-request is the test's business, not a reason to end it.
int ignoreXError(Display*, XErrorEvent*) { return 0; }
}  // namespace

Screen::Screen() : impl_(std::make_unique<Impl>()) {
    XSetErrorHandler(ignoreXError);
    impl_->display = XOpenDisplay(nullptr);
}

Screen::~Screen() {
    if (impl_->display) XCloseDisplay(impl_->display);
}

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
    if (before.size() != size_t(width) * height || after.size() != before.size()) return -1;
    int changed = 0;
    for (std::size_t i = 0; i < before.size(); ++i) changed += before[i] != after[i];
    return changed;
}

// ---------------------------------------------------------------------------

PrivatePipeWire::PrivatePipeWire() = default;

PrivatePipeWire::~PrivatePipeWire() {
    for (auto* daemon : {&wireplumber_, &pipewire_, &bus_}) {
        if (*daemon && (*daemon)->running()) {
            (*daemon)->signal(SIGTERM);
            (*daemon)->wait(3s);
        }
    }
}

std::vector<std::string> PrivatePipeWire::environment() const {
    return {"XDG_RUNTIME_DIR=" + runtimeDir(), "DBUS_SESSION_BUS_ADDRESS=unix:path=" + runtimeDir() + "/bus",
            "PIPEWIRE_REMOTE=", "PIPEWIRE_RUNTIME_DIR=", "PULSE_SERVER="};
}

std::vector<std::string> PrivatePipeWire::environmentWithSessionSound() {
    // A whole ALSA configuration of its own: the system's would point the
    // default device back at PIPEWIRE_REMOTE / XDG_RUNTIME_DIR.
    const std::string config = runtimeDir() + "/alsa.conf";
    const char* session = std::getenv("XDG_RUNTIME_DIR");
    const std::string server = std::string(session ? session : "") + "/pipewire-0";
    std::ofstream(config) << "pcm.!default { type pipewire server \"" << server
                          << "\" playback_node \"-1\" capture_node \"-1\" }\n"
                          << "ctl.!default { type pipewire server \"" << server << "\" }\n";
    auto env = environment();
    env.push_back("ALSA_CONFIG_PATH=" + config);
    return env;
}

bool PrivatePipeWire::start() {
    const std::string socket = runtimeDir() + "/pipewire-0";
    if (!bus_) {
        const std::string bus = runtimeDir() + "/bus";
        bus_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{which("dbus-daemon"), "--session", "--nofork", "--address=unix:path=" + bus},
            environment());
        if (!waitUntil([&] { return std::filesystem::exists(bus); }, 20s)) return false;
    }
    pipewire_ = std::make_unique<ChildProcess>(std::vector<std::string>{which("pipewire")}, environment());
    if (!waitUntil([&] { return std::filesystem::exists(socket); }, 20s)) return false;
    wireplumber_ = std::make_unique<ChildProcess>(std::vector<std::string>{which("wireplumber")}, environment());
    const auto managerUp = [&] {
        return runCommand(withRuntime(runtimeDir(), "pw-cli ls Client")).find("\"WirePlumber\"") != std::string::npos;
    };
    if (!waitUntil(managerUp, 20s)) return false;
    runCommand(withRuntime(runtimeDir(),
                           "pw-cli create-node adapter '{ factory.name=support.null-audio-sink node.name=null-sink "
                           "media.class=Audio/Sink object.linger=true audio.position=[FL FR] }' >/dev/null"));
    const bool ready = waitUntil(
        [&] {
            return runCommand(withRuntime(runtimeDir(), "pw-metadata 0 default.audio.sink")).find("null-sink") !=
                   std::string::npos;
        },
        20s);
    // A client that opens ALSA's device right then can still be refused.
    std::this_thread::sleep_for(300ms);
    return ready;
}

void PrivatePipeWire::signal(int number) {
    for (auto* daemon : {&pipewire_, &wireplumber_}) {
        if (*daemon) (*daemon)->signal(number);
    }
}

void PrivatePipeWire::kill() {
    for (auto* daemon : {&pipewire_, &wireplumber_}) {
        if (!*daemon) continue;
        (*daemon)->signal(SIGKILL);
        (*daemon)->wait(3s);
        daemon->reset();
    }
    // A killed daemon leaves its socket behind: start() waits for a new one.
    std::error_code ignored;
    std::filesystem::remove(runtimeDir() + "/pipewire-0", ignored);
    std::filesystem::remove(runtimeDir() + "/pipewire-0.lock", ignored);
}

// ---------------------------------------------------------------------------

ScopedEnvironment::ScopedEnvironment(const std::vector<std::string>& entries) {
    for (const std::string& entry : entries) {
        const auto eq = entry.find('=');
        const std::string name = entry.substr(0, eq), value = entry.substr(eq + 1);
        const char* old = std::getenv(name.c_str());
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value.empty()) unsetenv(name.c_str());
        else setenv(name.c_str(), value.c_str(), 1);
    }
}

ScopedEnvironment::~ScopedEnvironment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
        else unsetenv(it->first.c_str());
    }
}

}  // namespace faults
