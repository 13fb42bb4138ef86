/*
 * Turns a buffer's byte range into page-aligned `madvise` calls whose results are ignored, so a
 * refused hint leaves the buffer usable as it was. The large-page and release calls round inward
 * to whole pages, the populating call rounds its start outward.
 */
#include "base/large_pages.hpp"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace quav::base {

#if defined(__linux__)
namespace {

// Advises the system of the whole pages of `page` bytes (a power of two) inside `data`'s `size`.
void advise_whole_pages(char* data, std::size_t size, std::uintptr_t page, int advice) {
    // The start rounds up and the end down, so an edge page shared with other data is never
    // advised: with 4096-byte pages, address 5000 and size 10000 give 8192 to 12288.
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(page - 1);
    if (end > begin) (void)::madvise(reinterpret_cast<void*>(begin), end - begin, advice);
}

} // namespace
#endif

void prefer_large_pages(char* data, std::size_t size) {
#if defined(__linux__)
    constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
    // From twice the page size on, one whole large page fits wherever the buffer starts.
    if (size < 2 * kLargePage) return;
    advise_whole_pages(data, size, kLargePage, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

void back_pages(char* data, std::size_t size) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    static const auto kPage = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    // Rounded down because `madvise` refuses an unaligned start; populating keeps what the first
    // page already holds.
    const auto begin = reinterpret_cast<std::uintptr_t>(data) & ~(kPage - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(data) + size;
    if (size != 0) (void)::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)size;
#endif
}

void release_pages(char* data, std::size_t size) {
#if defined(__linux__)
    static const auto kPage = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    advise_whole_pages(data, size, kPage, MADV_DONTNEED);
#else
    (void)data;
    (void)size;
#endif
}

} // namespace quav::base
