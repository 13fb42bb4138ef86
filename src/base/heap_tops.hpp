// Gives the system back the free memory at the top of a thread's heap.
//
// glibc keeps a heap per thread that allocates much (each command worker has one), and its
// `malloc_trim` gives back the free pages inside every heap but shortens only the main heap at its
// top. Any other heap is cut at its top only as a large block is freed into it while the free
// memory above it passes the trim threshold (16 MiB here, so that edits do not give back and
// fault in their working memory again each time): a save's text or a large reply, freed where it
// was the last block of its worker's heap, stayed resident there, a few megabytes in each worker
// that ever saved.
#pragma once

#include <cstddef>
#include <string>

namespace quav::base {

// The trim threshold the process runs with (set at start, see core/allocation.hpp).
inline constexpr std::size_t kTrimThreshold = 16 * 1024 * 1024;

// Frees `text`, and with it the free memory at the top of the heap it was allocated from, on
// whichever thread that heap belongs to.
void free_with_heap_top(std::string& text);

// The free memory at the top of the calling thread's own heap.
void cut_own_heap_top();

} // namespace quav::base
