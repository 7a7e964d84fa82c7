// SIGABRT: sent from outside (kill -ABRT) it is a close request like the
// others and the program ends cleanly with status 0. Raised by the program
// itself through abort() (a failed assertion, std::terminate), the handler
// records the request and returns, and abort() then restores the default
// action and raises the signal again, so the process still dies at once with
// SIGABRT, as it should: after such a failure nothing of the program's state
// is fit for a clean shutdown.

#include "CloseRequest.h"

#include <atomic>
#include <csignal>

#include "ofAppRunner.h"

namespace {

// Atomic, not volatile sig_atomic_t: a process signal may run its handler on
// any thread (the sound or publisher threads among them), and ofRequestClose
// may come from any thread too. Lock-free, so the handler may store it.
std::atomic<int> closeFlag{0};
static_assert(std::atomic<int>::is_always_lock_free);

constexpr int kSignals[] = {SIGTERM, SIGQUIT, SIGINT, SIGHUP, SIGABRT};
constexpr int kSignalCount = int(sizeof(kSignals) / sizeof(kSignals[0]));
struct sigaction previousActions[kSignalCount];
bool signalsInstalled = false;

void onSignal(int) { closeFlag = 1; }

}  // namespace

namespace of::kit {

void requestClose() { closeFlag = 1; }
bool closeRequested() { return closeFlag != 0; }
void clearCloseRequest() { closeFlag = 0; }

void installSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &action, &previousActions[i]);
    signalsInstalled = true;
}

void restoreSignalHandlers() {
    if (!signalsInstalled) return;
    for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &previousActions[i], nullptr);
    signalsInstalled = false;
}

}  // namespace of::kit

void ofRequestClose() { of::kit::requestClose(); }
