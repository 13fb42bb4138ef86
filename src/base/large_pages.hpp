// Asking the system to back a large, freshly allocated buffer with 2 MB pages, and to back a
// stretch of it ahead of the writes.
//
// A buffer of many megabytes is filled once, page by page; with small pages each first touch is
// a fault of its own, and on a busy virtual machine filling a large buffer that way took many
// times as long as in 2 MB pages. Backing a stretch in one call costs less again than the
// faults of its first touches, in pages of either size.
#pragma once

#include <cstddef>

namespace quav::base {

// Only a hint, for the whole 2 MB pages inside `data`'s `size` bytes: where the system has none
// to give, or the buffer is too small to hold one, nothing changes.
void prefer_large_pages(char* data, std::size_t size);

// Backs the pages of `size` bytes from `data` now, writable, as if each had been written. Only a
// hint too: where the system cannot, each page is backed at its first write as usual.
void back_pages(char* data, std::size_t size);

// Hands the whole pages inside `data`'s `size` bytes back to the system, which backs them again,
// zeroed, at their next touch: for storage whose contents are no longer needed but which is not
// freed yet. Only a hint as well.
void release_pages(char* data, std::size_t size);

} // namespace quav::base
