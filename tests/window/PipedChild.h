#pragma once
// A child process with its stdout and stderr on pipes (read as they come, so
// a test can wait for a line), for tests that start a program of the kit and
// look at what it prints and how it ends. stdin is /dev/null.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace test {

inline long long nowMillis() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

class ChildProcess {
public:
    // env: "NAME=value" to set, "NAME" alone to unset.
    ChildProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::vector<std::string>& env = {}) {
        int out[2], err[2];
        if (pipe(out) != 0 || pipe(err) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            dup2(err[1], 2);
            int devnull = open("/dev/null", O_RDONLY);
            if (devnull >= 0) dup2(devnull, 0);
            close(out[0]);
            close(out[1]);
            close(err[0]);
            close(err[1]);
            for (const auto& e : env) {
                auto eq = e.find('=');
                if (eq == std::string::npos) unsetenv(e.c_str());
                else setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
            }
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(program.c_str()));
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        close(out[1]);
        close(err[1]);
        outFd = out[0];
        errFd = err[0];
        fcntl(outFd, F_SETFL, O_NONBLOCK);
        fcntl(errFd, F_SETFL, O_NONBLOCK);
    }

    ~ChildProcess() {
        if (pid > 0 && !status) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (outFd >= 0) close(outFd);
        if (errFd >= 0) close(errFd);
    }

    bool started() const { return pid > 0; }
    pid_t id() const { return pid; }

    // Reads until stdout holds a line starting with prefix; returns that line.
    std::optional<std::string> waitForLine(const std::string& prefix, int timeoutMs) {
        long long end = nowMillis() + timeoutMs;
        for (;;) {
            std::size_t start = 0;
            while (true) {
                auto nl = out.find('\n', start);
                if (nl == std::string::npos) break;
                std::string line = out.substr(start, nl - start);
                if (line.rfind(prefix, 0) == 0) return line;
                start = nl + 1;
            }
            long long left = end - nowMillis();
            if (left <= 0 || !pump(int(left))) return std::nullopt;
        }
    }

    // Waits for the end (killing after the timeout); returns the wait status.
    std::optional<int> wait(int timeoutMs) {
        long long end = nowMillis() + timeoutMs;
        while (!status) {
            int s = 0;
            pid_t r = waitpid(pid, &s, WNOHANG);
            if (r == pid) {
                status = s;
                break;
            }
            if (nowMillis() >= end) return std::nullopt;
            pump(20);
        }
        // Drain what is left in the pipes.
        while (pump(50)) {
        }
        return status;
    }

    const std::string& stdoutText() const { return out; }
    const std::string& stderrText() const { return err; }

    // The value after "key " on its line of stdout, or -1.
    long long value(const std::string& key) const {
        std::string needle = key + " ";
        std::size_t pos = 0;
        while (pos < out.size()) {
            std::size_t nl = out.find('\n', pos);
            std::string line = out.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
            if (line.rfind(needle, 0) == 0) return std::atoll(line.c_str() + needle.size());
            if (nl == std::string::npos) break;
            pos = nl + 1;
        }
        return -1;
    }

private:
    // Reads what is there within the timeout; false when both pipes are closed.
    bool pump(int timeoutMs) {
        pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
        int open = (outFd >= 0) + (errFd >= 0);
        if (open == 0) return false;
        if (poll(fds, 2, timeoutMs) <= 0) return true;
        char buf[4096];
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                (i == 0 ? out : err).append(buf, std::size_t(n));
            } else if (n == 0) {
                close(fds[i].fd);
                (i == 0 ? outFd : errFd) = -1;
            }
        }
        return true;
    }

    pid_t pid = -1;
    int outFd = -1;
    int errFd = -1;
    std::string out;
    std::string err;
    std::optional<int> status;
};

}  // namespace test
