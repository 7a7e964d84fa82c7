#pragma once
// Runs a program as a child for end-to-end tests: its output goes to files,
// it can be signalled, and waiting has a deadline.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline std::string tempPath(const std::string& stem) {
    static int counter = 0;
    return "/tmp/visualizer-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" + stem;
}

class ChildProcess {
public:
    // env entries "NAME=value" are set, "NAME=" with nothing after '=' unsets NAME.
    ChildProcess(std::vector<std::string> argv, std::vector<std::string> env = {})
        : outPath(tempPath("out")), errPath(tempPath("err")) {
        pid = fork();
        if (pid == 0) {
            int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(out, 1);
            dup2(err, 2);
            int devnull = open("/dev/null", O_RDONLY);
            dup2(devnull, 0);
            for (const auto& e : env) {
                auto eq = e.find('=');
                std::string name = e.substr(0, eq), value = e.substr(eq + 1);
                if (value.empty()) unsetenv(name.c_str());
                else setenv(name.c_str(), value.c_str(), 1);
            }
            std::vector<char*> args;
            for (auto& a : argv) args.push_back(a.data());
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    ~ChildProcess() {
        if (!exitStatus && pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        unlink(outPath.c_str());
        unlink(errPath.c_str());
    }

    void signal(int sig) const { kill(pid, sig); }

    // The exit status, or -1 when killed by a signal, or nullopt at the deadline.
    std::optional<int> wait(std::chrono::milliseconds deadline) {
        if (exitStatus) return exitStatus;
        auto end = std::chrono::steady_clock::now() + deadline;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            pid_t r = waitpid(pid, &status, WNOHANG);
            if (r == pid) {
                exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                termSignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
                return exitStatus;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return std::nullopt;
    }

    bool running() { return !wait(std::chrono::milliseconds(0)).has_value(); }

    std::string out() const { return readFile(outPath); }
    std::string err() const { return readFile(errPath); }
    // The size of stderr so far, without reading it (it may be huge).
    long errBytes() const {
        struct stat info {};
        return stat(errPath.c_str(), &info) == 0 ? long(info.st_size) : 0;
    }

    // Waits until the output (stdout or stderr) contains text.
    bool waitForOutput(const std::string& text, std::chrono::milliseconds deadline, bool onStderr = false) {
        auto end = std::chrono::steady_clock::now() + deadline;
        while (std::chrono::steady_clock::now() < end) {
            if ((onStderr ? err() : out()).find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    pid_t pid = -1;
    int termSignal = 0;

private:
    std::string outPath, errPath;
    std::optional<int> exitStatus;
};

// Calls done every 50 ms until it returns true or the deadline passes; its last answer.
template <class Done>
bool waitUntil(Done done, std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// Runs a shell command to completion and returns its stdout.
inline std::string runCommand(const std::string& command) {
    std::string result;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return result;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) result.append(buf, n);
    pclose(p);
    return result;
}

// The id of the child's first window once it is mapped (the kit shows it after
// the first frame, which under sanitizers on two cores may take seconds);
// empty when the child ends first or the deadline passes.
inline std::string waitForWindow(ChildProcess& child, std::chrono::milliseconds deadline) {
    std::string found;
    waitUntil(
        [&] {
            found = runCommand("xdotool search --onlyvisible --pid " + std::to_string(child.pid) + " 2>/dev/null");
            return !found.empty() || !child.running();
        },
        deadline);
    return found.substr(0, found.find('\n'));
}

}  // namespace testsupport
