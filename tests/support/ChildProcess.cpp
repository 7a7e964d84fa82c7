/*
 * Starts a test's child program with fork and execv, sending its stdout and stderr to temp files
 * named per process so tests can read them at any time, and reaps it through wait, which keeps the
 * exit status and terminating signal. The out, err, waitForOutput, waitForLine and value helpers
 * all reread those files from the start, so each sees everything written so far. The destructor
 * kills a child that wait never saw end and deletes both files. Free helpers apply environment
 * lists, run shell commands through popen and poll with xdotool for the child's first visible
 * window.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace testsupport {

void applyEnvironment(const std::vector<std::string>& entries) {
    for (const std::string& entry : entries) {
        const auto eq = entry.find('=');
        // An entry with no '=' takes the whole entry as its name and an empty value, so it is
        // unset like "NAME=".
        const std::string name = entry.substr(0, eq), value = eq == std::string::npos ? "" : entry.substr(eq + 1);
        if (value.empty()) unsetenv(name.c_str());
        else setenv(name.c_str(), value.c_str(), 1);
    }
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string tempPath(const std::string& stem) {
    // The pid keeps names apart between test processes; the counter keeps them apart between calls
    // in one process.
    static int counter = 0;
    return "/tmp/visualizer-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" + stem;
}

std::string runCommand(const std::string& command) {
    std::string result;
    FILE* p = popen(command.c_str(), "r");
    // When popen fails the result is simply empty, the same as a command that printed nothing.
    if (!p) return result;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) result.append(buf, n);
    pclose(p);
    return result;
}

std::string which(const std::string& program) {
    std::string path = runCommand("command -v " + program);
    while (!path.empty() && path.back() == '\n') path.pop_back();
    return path;
}

ChildProcess::ChildProcess(std::vector<std::string> argv, const std::vector<std::string>& env)
    : outPath(tempPath("out")), errPath(tempPath("err")) {
    // In the parent pid becomes the child's id, or -1 if fork fails, which started() then reports
    // as false.
    pid = fork();
    if (pid == 0) {
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The child's stdout and stderr go to the two files and its stdin to /dev/null, so it
        // never waits on the test's terminal.
        dup2(out, 1);
        dup2(err, 2);
        int devnull = open("/dev/null", O_RDONLY);
        dup2(devnull, 0);
        applyEnvironment(env);
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        // execv takes argv[0] as a path with no PATH search; _exit(127) ends a failed exec without
        // running the parent's exit handlers or flushing its copied stdio buffers.
        execv(args[0], args.data());
        _exit(127);
    }
}

ChildProcess::~ChildProcess() {
    // A child already reaped by wait is not signalled again; waitpid after SIGKILL reaps the
    // killed child.
    if (!exitStatus && pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    unlink(outPath.c_str());
    unlink(errPath.c_str());
}

void ChildProcess::signal(int sig) const { kill(pid, sig); }

std::optional<int> ChildProcess::wait(std::chrono::milliseconds deadline) {
    // A child can be reaped only once, so after that the stored status is returned without another
    // waitpid.
    if (exitStatus || pid <= 0) return exitStatus;
    // At least one look, so that a deadline of 0 asks whether it has ended.
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            // A child killed by a signal gives exit status -1 and sets termSignal; a normal exit
            // leaves termSignal at 0.
            exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            termSignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            return exitStatus;
        }
        if (std::chrono::steady_clock::now() >= end) return std::nullopt;
        std::this_thread::sleep_for(5ms);
    }
}

// wait(0ms) still looks once, so this answers without sleeping.
bool ChildProcess::running() { return !wait(0ms).has_value(); }

std::string ChildProcess::out() const { return readFile(outPath); }
std::string ChildProcess::err() const { return readFile(errPath); }

long ChildProcess::errBytes() const {
    struct stat info {};
    // When the file cannot be stat'ed (not yet created, say), the size is taken as 0.
    return stat(errPath.c_str(), &info) == 0 ? long(info.st_size) : 0;
}

bool ChildProcess::waitForOutput(const std::string& text, std::chrono::milliseconds deadline, bool onStderr) {
    return waitUntil([&] { return (onStderr ? err() : out()).find(text) != std::string::npos; }, deadline, 10ms);
}

namespace {

// The first whole line of text that starts with prefix.
std::optional<std::string> lineStarting(const std::string& text, const std::string& prefix) {
    std::size_t start = 0;
    // Only lines ended by '\n' are searched, so a line the child is still writing is never
    // returned half-done.
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
        if (text.compare(start, prefix.size(), prefix) == 0) return text.substr(start, nl - start);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> ChildProcess::waitForLine(const std::string& prefix, std::chrono::milliseconds deadline) {
    std::optional<std::string> line;
    // The predicate stores each attempt in line, so after a timeout line holds the last (empty)
    // result.
    waitUntil([&] { return (line = lineStarting(out(), prefix)).has_value(); }, deadline, 10ms);
    return line;
}

long long ChildProcess::value(const std::string& key) const {
    // The last line counts without its newline too: the child may have ended mid-line.
    const auto line = lineStarting(out() + "\n", key + " ");
    // For key "frames" and a line "frames 42", parsing starts after "frames " and gives 42; no
    // such line gives -1.
    return line ? std::atoll(line->c_str() + key.size() + 1) : -1;
}

unsigned long windowOf(ChildProcess& child, std::chrono::milliseconds deadline) {
    std::string found;
    waitUntil(
        [&] {
            found = runCommand("xdotool search --onlyvisible --pid " + std::to_string(child.pid) + " 2>/dev/null");
            // Polling stops early once the child has ended, since it can no longer map a window.
            return !found.empty() || !child.running();
        },
        deadline, 50ms);
    // With several matching windows xdotool prints one id per line; stoul reads the first and
    // stops at its newline.
    return found.empty() ? 0 : std::stoul(found);
}

}  // namespace testsupport
