#pragma once
// Small helpers shared by the benchmarks: summary statistics, resident memory,
// and the result line format that scripts/bench.sh collects into its table.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace bench {

struct Stats {
    double median = 0, mean = 0, stddev = 0, min = 0, max = 0;
    std::size_t count = 0;
};

inline Stats stats(std::vector<double> v) {
    Stats s;
    s.count = v.size();
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    s.median = v[v.size() / 2];
    s.min = v.front();
    s.max = v.back();
    double sum = 0;
    for (double x : v) sum += x;
    s.mean = sum / double(v.size());
    double sq = 0;
    for (double x : v) sq += (x - s.mean) * (x - s.mean);
    s.stddev = std::sqrt(sq / double(v.size()));
    return s;
}

// A field of /proc/<pid>/status in kB (VmRSS by default; RssAnon, RssFile,
// RssShmem), 0 when unreadable. Reads into a stack buffer: no allocation.
inline long rssKb(int pid = 0, const char* field = "VmRSS:") {
    char path[64];
    if (pid > 0) std::snprintf(path, sizeof path, "/proc/%d/status", pid);
    else std::snprintf(path, sizeof path, "/proc/self/status");
    const int fd = ::open(path, O_RDONLY);
    if (fd < 0) return 0;
    char text[4096];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) return 0;
    text[n] = '\0';
    const char* at = std::strstr(text, field);
    return at ? std::atol(at + std::strlen(field)) : 0;
}

// One result: "RESULT | what | measured | goal | verdict"; the table is made of these lines.
inline void result(const std::string& what, const std::string& measured, const std::string& goal,
                   const std::string& verdict) {
    std::printf("RESULT | %s | %s | %s | %s\n", what.c_str(), measured.c_str(), goal.c_str(), verdict.c_str());
    std::fflush(stdout);
}

inline std::string fmt(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

}  // namespace bench
