#include "base/heap_tops.hpp"

#include <malloc.h>

#include <cstdlib>

namespace quav::base {

namespace {

// Large enough that glibc frees it past its per-thread cache and looks at the heap's top.
constexpr std::size_t kProbe = 256 * 1024;

// Runs `free_block` with the trim threshold at nothing, so that the heap the block goes back to
// is cut at its top down to the top pad. The threshold is global: another thread freeing a large
// block meanwhile has its heap cut too, which costs it only the page faults of growing again.
template <class Free>
void with_heap_cut(Free&& free_block) {
    mallopt(M_TRIM_THRESHOLD, 0);
    free_block();
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(kTrimThreshold));
}

} // namespace

void free_with_heap_top(std::string& text) {
    with_heap_cut([&text] { std::string().swap(text); });
}

void cut_own_heap_top() {
    with_heap_cut([] {
        // Through a volatile, so that the compiler keeps a pair it could otherwise leave out.
        void* volatile probe = std::malloc(kProbe);
        std::free(probe);
    });
}

} // namespace quav::base
