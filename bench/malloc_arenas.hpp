// The allocator's own view of its heaps (glibc's malloc_info), one line per arena: what it took
// from the system, what of that is free, and in how many free chunks. Set beside the resident size
// it tells whether memory a model does not hold sits in the main heap between live blocks, in the
// arenas of threads that allocated during the run, or in mapped blocks.
#pragma once

#include <fmt/format.h>

#include <malloc.h>

#include <array>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace quav::bench {

struct ArenaFigures {
    int number = 0;
    long long system = 0;      // taken from the system, "current"
    long long free = 0;        // in free chunks, fast and other
    long long free_chunks = 0; // how many
    // The free chunks by size: from, to, bytes, count.
    std::vector<std::array<long long, 4>> free_sizes;
};

struct AllocatorFigures {
    std::vector<ArenaFigures> arenas;
    long long mapped = 0; // blocks mapped on their own
    long long mapped_count = 0;
    long long main_resident = 0; // the main arena's pages in memory ("[heap]")
    // The other arenas' pages in memory: glibc maps each of their heaps on its own, starting at a
    // multiple of the largest heap (64 MiB), which no other anonymous mapping here does.
    long long thread_resident = 0;
};

namespace malloc_arenas_detail {

inline long long attribute(std::string_view line, std::string_view name) {
    const std::string key = std::string(name) + "=\"";
    const auto at = line.find(key);
    if (at == std::string_view::npos) return 0;
    return std::strtoll(line.data() + at + key.size(), nullptr, 10);
}

inline long long attribute_kb(std::string_view line) {
    const auto at = line.find_first_of("0123456789");
    return at == std::string_view::npos ? 0 : std::strtoll(line.data() + at, nullptr, 10);
}

} // namespace malloc_arenas_detail

inline AllocatorFigures allocator_figures() {
    using malloc_arenas_detail::attribute;
    using malloc_arenas_detail::attribute_kb;
    char* text = nullptr;
    std::size_t size = 0;
    FILE* stream = open_memstream(&text, &size);
    if (stream == nullptr) return {};
    malloc_info(0, stream);
    std::fclose(stream);
    AllocatorFigures figures;
    ArenaFigures* arena = nullptr;
    std::string_view rest(text, size);
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (line.starts_with("<heap nr=")) {
            figures.arenas.push_back({.number = static_cast<int>(attribute(line, "nr"))});
            arena = &figures.arenas.back();
        } else if (line.starts_with("</heap>")) {
            arena = nullptr;
        } else if (line.starts_with("  <size from=") && arena != nullptr) {
            arena->free_sizes.push_back(
                {attribute(line, "from"), attribute(line, "to"), attribute(line, "total"), attribute(line, "count")});
        } else if (line.starts_with("<total type=\"fast\"") || line.starts_with("<total type=\"rest\"")) {
            if (arena != nullptr) {
                arena->free += attribute(line, "size");
                arena->free_chunks += attribute(line, "count");
            }
        } else if (line.starts_with("<total type=\"mmap\"")) {
            figures.mapped = attribute(line, "size");
            figures.mapped_count = attribute(line, "count");
        } else if (line.starts_with("<system type=\"current\"") && arena != nullptr) {
            arena->system = attribute(line, "size");
        }
    }
    std::free(text);
    FILE* maps = std::fopen("/proc/self/smaps", "r");
    if (maps != nullptr) {
        char line[512];
        bool in_heap = false, in_thread_heap = false;
        constexpr unsigned long long kHeapAlign = 64ULL << 20;
        while (std::fgets(line, sizeof line, maps) != nullptr) {
            const std::string_view view(line);
            if (view.find(" rw-p ") != std::string_view::npos || view.find(" r--p ") != std::string_view::npos ||
                view.find(" r-xp ") != std::string_view::npos || view.find(" ---p ") != std::string_view::npos) {
                in_heap = view.find("[heap]") != std::string_view::npos;
                // "start-end perms offset dev inode", and no path for an anonymous mapping.
                const bool anonymous =
                    view.find('/') == std::string_view::npos && view.find('[') == std::string_view::npos;
                in_thread_heap = anonymous && view.find(" rw-p ") != std::string_view::npos &&
                                 std::strtoull(line, nullptr, 16) % kHeapAlign == 0;
            } else if (in_heap && view.starts_with("Rss:")) {
                figures.main_resident = attribute_kb(view) * 1024;
            } else if (in_thread_heap && view.starts_with("Rss:")) {
                figures.thread_resident += attribute_kb(view) * 1024;
            }
        }
        std::fclose(maps);
    }
    return figures;
}

// The arenas' figures now, less those of `before`, in MB, as printed lines.
inline std::string allocator_lines(const AllocatorFigures& before, const AllocatorFigures& after) {
    const auto mb = [](long long bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); };
    std::string text = fmt::format("  {:<10}{:>12}{:>12}{:>12}{:>14}\n", "arena", "system MB", "in use MB", "free MB",
                                   "free chunks");
    for (const ArenaFigures& arena : after.arenas) {
        ArenaFigures old;
        for (const ArenaFigures& earlier : before.arenas)
            if (earlier.number == arena.number) old = earlier;
        const long long system = arena.system - old.system, free = arena.free - old.free;
        if (system == 0 && free == 0) continue;
        text += fmt::format("  {:<10}{:>12.1f}{:>12.1f}{:>12.1f}{:>14}\n", arena.number, mb(system), mb(system - free),
                            mb(free), arena.free_chunks - old.free_chunks);
    }
    if (!after.arenas.empty()) {
        auto sizes = after.arenas.front().free_sizes;
        std::ranges::sort(sizes, [](const auto& a, const auto& b) { return a[2] > b[2]; });
        text += "  the main arena's free chunks by size, the largest sums first (from-to: MB in count):\n   ";
        for (std::size_t at = 0; at < std::min<std::size_t>(sizes.size(), 12); ++at)
            text += fmt::format(" {}-{}: {:.1f} in {};", sizes[at][0], sizes[at][1], mb(sizes[at][2]), sizes[at][3]);
        text += "\n";
    }
    text += fmt::format("  {:<10}{:>12.1f}{:>12}{:>12}{:>14}\n", "mapped", mb(after.mapped - before.mapped),
                        after.mapped_count - before.mapped_count, "", "");
    text += fmt::format("  the main arena's pages in memory: {:.1f} MB more\n", mb(after.main_resident - before.main_resident));
    text += fmt::format("  the other arenas' pages in memory: {:.1f} MB more\n",
                        mb(after.thread_resident - before.thread_resident));
    return text;
}

} // namespace quav::bench
