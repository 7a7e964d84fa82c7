#pragma once
// Runs a program as a child for end-to-end tests: its output goes to files
// (read at any time, and a child that prints much never blocks on a full
// pipe), it can be signalled, and every wait has a deadline.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

using namespace std::chrono_literals;

// The rule for every environment list here (a child's, ScopedEnvironment's):
// "NAME=value" sets NAME, "NAME=" with nothing after '=' unsets it. No test
// needs an empty value, and unsetting is what an empty one would stand for.
void applyEnvironment(const std::vector<std::string>& entries);

std::string readFile(const std::string& path);

// A file name under /tmp of this process's own, different on each call.
std::string tempPath(const std::string& stem);

// Runs a shell command to completion and returns its stdout.
std::string runCommand(const std::string& command);

// The full path of a program on PATH, or "".
std::string which(const std::string& program);

// Calls done every `poll` until it returns true or the deadline passes; its last answer.
template <class Done>
bool waitUntil(Done done, std::chrono::milliseconds deadline, std::chrono::milliseconds poll = 20ms) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return done();
        std::this_thread::sleep_for(poll);
    }
    return true;
}

class ChildProcess {
public:
    // argv[0] is the program's path; env as applyEnvironment takes it, over this process's own.
    explicit ChildProcess(std::vector<std::string> argv, const std::vector<std::string>& env = {});
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // Kills the child if it still runs.
    ~ChildProcess();

    bool started() const { return pid > 0; }
    void signal(int sig) const;

    // The exit status, or -1 when killed by a signal (termSignal says which),
    // or nullopt at the deadline.
    std::optional<int> wait(std::chrono::milliseconds deadline);
    bool running();

    std::string out() const;
    std::string err() const;
    // The size of stderr so far, without reading it (it may be huge).
    long errBytes() const;

    // Waits until the output (stdout or stderr) contains text.
    bool waitForOutput(const std::string& text, std::chrono::milliseconds deadline, bool onStderr = false);
    // Waits until stdout holds a whole line starting with prefix; returns that line.
    std::optional<std::string> waitForLine(const std::string& prefix, std::chrono::milliseconds deadline);
    // The number after "key " on its line of stdout, or -1.
    long long value(const std::string& key) const;

    pid_t pid = -1;
    int termSignal = 0;

private:
    std::string outPath, errPath;
    std::optional<int> exitStatus;
};

// The id of the child's first window once it is mapped (the kit shows it after
// the first frame, which under sanitizers on two cores may take seconds);
// 0 when the child ends first or the deadline passes.
unsigned long windowOf(ChildProcess& child, std::chrono::milliseconds deadline = 60s);

}  // namespace testsupport
