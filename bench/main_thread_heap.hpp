// The heap a benchmark's own thread holds, and its high-water mark: the allocator's entry points
// are taken over in the program that includes this header (once, in one file), so that memory a
// replay server keeps on its own threads in the same process is not counted as the client's.
// Blocks are counted by their usable size, as the allocator hands them out.
#pragma once

#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstring>

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace quav::bench {

struct MainThreadHeap {
    static inline thread_local bool counted = false;
    static inline std::atomic<long long> in_use{0};
    static inline std::atomic<long long> peak{0};

    static void taken(void* block) {
        if (!counted || block == nullptr) return;
        const long long now = in_use.fetch_add(static_cast<long long>(malloc_usable_size(block))) +
                              static_cast<long long>(malloc_usable_size(block));
        for (long long high = peak.load(); now > high && !peak.compare_exchange_weak(high, now);) {
        }
    }
    static void given_back(void* block) {
        if (counted && block != nullptr) in_use.fetch_sub(static_cast<long long>(malloc_usable_size(block)));
    }
};

// Counts what the calling thread takes from now on; the high-water mark restarts at what it holds.
inline void count_this_thread() { MainThreadHeap::counted = true; }
inline void restart_heap_peak() { MainThreadHeap::peak = MainThreadHeap::in_use.load(); }
inline long long heap_held() { return MainThreadHeap::in_use.load(); }
inline long long heap_peak() { return MainThreadHeap::peak.load(); }

} // namespace quav::bench

extern "C" {

void* malloc(std::size_t size) {
    void* block = __libc_malloc(size);
    quav::bench::MainThreadHeap::taken(block);
    return block;
}

void* calloc(std::size_t count, std::size_t size) {
    void* block = __libc_calloc(count, size);
    quav::bench::MainThreadHeap::taken(block);
    return block;
}

void* realloc(void* old, std::size_t size) {
    quav::bench::MainThreadHeap::given_back(old);
    void* block = __libc_realloc(old, size);
    quav::bench::MainThreadHeap::taken(block != nullptr || size == 0 ? block : old);
    return block;
}

void free(void* block) {
    quav::bench::MainThreadHeap::given_back(block);
    __libc_free(block);
}

void* memalign(std::size_t alignment, std::size_t size) {
    void* block = __libc_memalign(alignment, size);
    quav::bench::MainThreadHeap::taken(block);
    return block;
}

void* aligned_alloc(std::size_t alignment, std::size_t size) { return memalign(alignment, size); }

int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    void* block = memalign(alignment, size);
    if (block == nullptr) return 12; // ENOMEM
    *out = block;
    return 0;
}

} // extern "C"
