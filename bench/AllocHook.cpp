/*
 * Counts heap allocations by replacing the C allocation functions and operator new. Each
 * allocation made on the counting thread is attributed to the first shared object on its call
 * stack that is not a runtime library. Allocations owned by the main executable count as ours,
 * those owned by any other object or an unknown one count as theirs, and allocations on other
 * threads count as others. The first eight stacks of ours and of theirs are kept raw and
 * symbolized only when asked for. Call init, then setCounting(true), run the code being measured,
 * call setCounting(false), and then read the results.
 */
#include "AllocHook.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>
#include <malloc.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

extern "C" {
// These are glibc's own allocator entry points, so the replacements below can forward without
// calling themselves.
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace allochook {
namespace {

// At most 64 loaded objects get a range; addresses in any later object count as unknown.
constexpr int kMaxObjects = 64;
constexpr int kDepth = 24;
constexpr int kKeptStacks = 8;

struct Range {
    uintptr_t begin = 0, end = 0;
    char name[128] = {};
    // Frames inside these libraries are skipped, so an allocation made inside a standard container
    // counts for the code that called it.
    bool runtime = false;  // libc, libstdc++, libgcc, libm: looked through
    bool executable = false;
};
Range ranges[kMaxObjects];
int rangeCount = 0;

std::atomic<bool> counting{false};
pthread_t countingThread;
std::atomic<uint64_t> ours{0}, theirs{0}, others{0};
uint64_t perObject[kMaxObjects] = {};
void* keptOurs[kKeptStacks][kDepth];
int keptOursDepth[kKeptStacks];
int keptOursCount = 0;
void* keptTheirs[kKeptStacks][kDepth];
int keptTheirsDepth[kKeptStacks];
int keptTheirsCount = 0;
// Per thread, this blocks re-entry while record runs, in case backtrace or the code around it
// allocates.
thread_local bool inHook = false;

int objectOf(uintptr_t address) {
    for (int i = 0; i < rangeCount; ++i)
        if (address >= ranges[i].begin && address < ranges[i].end) return i;
    // -1 means the address lies in no recorded object.
    return -1;
}

int collect(dl_phdr_info* info, size_t, void*) {
    // Returning 1 stops dl_iterate_phdr once the table is full.
    if (rangeCount >= kMaxObjects) return 1;
    Range& r = ranges[rangeCount];
    uintptr_t lo = UINTPTR_MAX, hi = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        // Only loadable, executable segments count, so a range spans an object's code.
        if (ph.p_type != PT_LOAD || !(ph.p_flags & PF_X)) continue;
        lo = std::min<uintptr_t>(lo, info->dlpi_addr + ph.p_vaddr);
        hi = std::max<uintptr_t>(hi, info->dlpi_addr + ph.p_vaddr + ph.p_memsz);
    }
    // An object with no executable segment gets no entry, and the scan goes on.
    if (hi == 0) return 0;
    r.begin = lo;
    r.end = hi;
    const char* name = info->dlpi_name && *info->dlpi_name ? info->dlpi_name : "(executable)";
    std::snprintf(r.name, sizeof r.name, "%s", name);
    // dl_iterate_phdr reports the main program first, with an empty name.
    r.executable = rangeCount == 0;
    r.runtime = std::strstr(name, "libc.so") || std::strstr(name, "libstdc++") || std::strstr(name, "libgcc_s") ||
                std::strstr(name, "libm.so");
    ++rangeCount;
    return 0;
}

void record() {
    if (!counting.load(std::memory_order_relaxed) || inHook) return;
    // Allocations on other threads are only counted, with no stack taken.
    if (!pthread_equal(pthread_self(), countingThread)) {
        others.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    inHook = true;
    void* stack[kDepth];
    const int depth = backtrace(stack, kDepth);
    // Frame 0 is record, frame 1 the hook itself.
    int owner = -1;
    // The first frame outside the runtime libraries decides the owner. If that frame lies in no
    // known object, or every frame is runtime, owner stays -1 and the allocation counts as theirs
    // with no per-library count.
    for (int i = 2; i < depth; ++i) {
        const int o = objectOf(reinterpret_cast<uintptr_t>(stack[i]));
        if (o >= 0 && ranges[o].runtime) continue;
        owner = o;
        break;
    }
    const bool isOurs = owner >= 0 && ranges[owner].executable;
    if (isOurs) {
        ++ours;
        if (keptOursCount < kKeptStacks) {
            // The whole array is copied, and the depth is kept alongside to show how much of it is
            // valid.
            std::memcpy(keptOurs[keptOursCount], stack, sizeof stack);
            keptOursDepth[keptOursCount++] = depth;
        }
    } else {
        ++theirs;
        if (owner >= 0) ++perObject[owner];
        if (keptTheirsCount < kKeptStacks) {
            std::memcpy(keptTheirs[keptTheirsCount], stack, sizeof stack);
            keptTheirsDepth[keptTheirsCount++] = depth;
        }
    }
    inHook = false;
}

std::string symbolize(void* const* stack, int depth) {
    std::string out;
    for (int i = 2; i < depth; ++i) {
        const uintptr_t a = reinterpret_cast<uintptr_t>(stack[i]);
        const int o = objectOf(a);
        char line[512];
        if (o >= 0 && ranges[o].executable) {
            Dl_info info{};
            dladdr(stack[i], &info);
            // A return address points after the call, so 1 is subtracted to land inside the
            // calling instruction. Subtracting the load base gives an offset that addr2line can
            // map in the executable file.
            const uintptr_t offset = a - reinterpret_cast<uintptr_t>(info.dli_fbase) - 1;
            char command[256];
            std::snprintf(command, sizeof command, "addr2line -f -C -s -e /proc/%d/exe 0x%lx", getpid(),
                          static_cast<unsigned long>(offset));
            std::string fn = "?", where = "?";
            if (FILE* p = popen(command, "r")) {
                char buffer[1024];
                if (std::fgets(buffer, sizeof buffer, p)) fn = buffer;
                if (std::fgets(buffer, sizeof buffer, p)) where = buffer;
                pclose(p);
            }
            while (!fn.empty() && fn.back() == '\n') fn.pop_back();
            while (!where.empty() && where.back() == '\n') where.pop_back();
            // addr2line prints the function name on one line and the file and line on the next.
            std::snprintf(line, sizeof line, "    %s (%s)\n", fn.substr(0, 200).c_str(), where.c_str());
        } else {
            Dl_info info{};
            dladdr(stack[i], &info);
            // For library frames, dladdr supplies the symbol name, and only the file's base name
            // is printed.
            const char* lib = info.dli_fname ? std::strrchr(info.dli_fname, '/') : nullptr;
            std::snprintf(line, sizeof line, "    %s in %s\n", info.dli_sname ? info.dli_sname : "?",
                          lib ? lib + 1 : (info.dli_fname ? info.dli_fname : "?"));
        }
        out += line;
        // Frames above main are startup code, so the listing ends at main.
        if (std::strstr(line, " main ") || std::strncmp(line, "    main", 8) == 0) break;
    }
    return out;
}

}  // namespace

void init() {
    void* warm[4];
    // This warms up backtrace so that its one-time set-up, which can itself allocate, happens
    // before any hook runs it.
    backtrace(warm, 4);
    rangeCount = 0;
    dl_iterate_phdr(collect, nullptr);
}

void setCounting(bool on) {
    // The calling thread becomes the counting thread, whether counting is being turned on or off.
    countingThread = pthread_self();
    // Libraries loaded since init (the GL driver) get their ranges too.
    rangeCount = 0;
    dl_iterate_phdr(collect, nullptr);
    counting.store(on);
}

Counts counts() { return Counts{ours.load(), theirs.load(), others.load()}; }

// Symbolizing runs popen and builds strings, which allocate through these hooks, so this is meant
// to run with counting off.
std::vector<std::string> firstStacks(bool wantOurs, std::size_t maxStacks) {
    std::vector<std::string> out;
    const int n = wantOurs ? keptOursCount : keptTheirsCount;
    for (int i = 0; i < n && out.size() < maxStacks; ++i)
        out.push_back(wantOurs ? symbolize(keptOurs[i], keptOursDepth[i]) : symbolize(keptTheirs[i], keptTheirsDepth[i]));
    return out;
}

std::vector<std::pair<std::string, uint64_t>> theirLibraries() {
    std::vector<std::pair<std::string, uint64_t>> out;
    for (int i = 0; i < rangeCount; ++i)
        if (perObject[i]) out.emplace_back(ranges[i].name, perObject[i]);
    return out;
}

}  // namespace allochook

// ---- the interposed entry points ----

extern "C" {
void* malloc(size_t size) {
    allochook::record();
    return __libc_malloc(size);
}
void* calloc(size_t n, size_t size) {
    allochook::record();
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t size) {
    allochook::record();
    return __libc_realloc(p, size);
}
// Frees are forwarded but never counted.
void free(void* p) { __libc_free(p); }
void* memalign(size_t alignment, size_t size) {
    allochook::record();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
    allochook::record();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) {
    allochook::record();
    void* p = __libc_memalign(alignment, size);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
}

void* operator new(size_t size) {
    allochook::record();
    // A zero-byte request becomes one byte, so a successful call always returns a non-null
    // pointer.
    if (void* p = __libc_malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) {
    allochook::record();
    if (void* p = __libc_malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new(size_t size, std::align_val_t a) {
    allochook::record();
    if (void* p = __libc_memalign(static_cast<size_t>(a), size ? size : 1)) return p;
    throw std::bad_alloc();
}
// This forwards to the aligned operator new, which records the allocation once.
void* operator new[](size_t size, std::align_val_t a) { return operator new(size, a); }
void operator delete(void* p) noexcept { __libc_free(p); }
void operator delete[](void* p) noexcept { __libc_free(p); }
void operator delete(void* p, size_t) noexcept { __libc_free(p); }
void operator delete[](void* p, size_t) noexcept { __libc_free(p); }
// glibc's free releases memalign memory too, so every delete form forwards to it and ignores the
// size and alignment arguments.
void operator delete(void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { __libc_free(p); }
