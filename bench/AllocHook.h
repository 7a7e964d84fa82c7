#pragma once
// Counting allocator for steady_bench only: malloc, calloc, realloc, the
// aligned forms and operator new are interposed in that one executable. While
// counting is on, each allocation made on the counting thread is attributed
// by its call stack: to our code when the first frame outside the C and C++
// runtime libraries lies in the executable, to that library otherwise (the GL
// driver, PipeWire...). Allocations on other threads are counted apart.

#include <cstdint>
#include <string>
#include <vector>

namespace allochook {

struct Counts {
    uint64_t ours = 0;
    uint64_t theirs = 0;
    uint64_t otherThreads = 0;
};

// Loads the unwinder and records the libraries' address ranges; call once, early.
void init();
// Counting on/off for the calling thread (others are counted apart while on).
void setCounting(bool on);
Counts counts();
// The call stacks of the first few counted allocations, symbolized: ours first.
std::vector<std::string> firstStacks(bool ours, std::size_t maxStacks);
// Which libraries the counted foreign allocations came from, with counts.
std::vector<std::pair<std::string, uint64_t>> theirLibraries();

}  // namespace allochook
