// Asking the system to back a large, freshly allocated buffer with 2 MB pages.
//
// A buffer of many megabytes is filled once, page by page; with small pages each first touch is
// a fault of its own, and on a busy virtual machine filling 64 MB that way took 0.5 to 1.6 s
// against 20 to 50 ms in 2 MB pages.
#pragma once

#include <cstddef>

namespace quav::base {

// Only a hint, for the whole 2 MB pages inside `data`'s `size` bytes: where the system has none
// to give, or the buffer is too small to hold one, nothing changes.
void prefer_large_pages(char* data, std::size_t size);

} // namespace quav::base
