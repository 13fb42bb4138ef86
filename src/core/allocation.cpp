#include "core/allocation.hpp"

#include "base/heap_tops.hpp"

#include <malloc.h>

namespace quav::core {

// Blocks up to 32 MiB (glibc's ceiling for this setting) come from the heap. Freed memory is
// kept until 16 MiB lie unused at a heap's top, and a heap grows 1 MiB past each need: the
// settings are global, so they hold for the arenas of the command threads too, and there a
// larger pad or threshold keeps a save's text and reply in every worker that ever saved, since
// a thread's heap (at most 64 MiB) is never trimmed below the pad, and is cut at its top only
// as `release_free_memory` and the doors' drop of a large reply cut it.
//
// Small blocks skip glibc's fast bins (the per-thread cache still serves them): a freed fast-bin
// block stays unmerged until a larger request sweeps every such block back into the heap, and
// with a large model's hundreds of megabytes of heap that sweep lands on blocks scattered all
// over it, missing the cache at nearly each one. A deep chain of 100,000 nested elements spent
// about a sixth of its import and export time in those sweeps; a freed block merged with its
// neighbours at once touches only memory next to it.

void tune_allocation() {
    mallopt(M_MXFAST, 0);
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(base::kTrimThreshold));
    mallopt(M_TOP_PAD, 1024 * 1024);
}

void release_free_memory() {
    malloc_trim(0);
    // The calling thread's heap, where the work just finished freed its memory, is cut at its top
    // too, which `malloc_trim` leaves to the main heap (see base/heap_tops.hpp).
    base::cut_own_heap_top();
}

} // namespace quav::core
