#include "core/allocation.hpp"

#include <malloc.h>

namespace quav::core {

// Blocks up to 32 MiB (glibc's ceiling for this setting) come from the heap, freed memory is
// kept until 256 MiB lie unused at its top, and the heap grows 64 MiB at a time. The settings
// are global, so they hold for the arenas of the command threads too.
void tune_allocation() {
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TOP_PAD, 64 * 1024 * 1024);
}

} // namespace quav::core
