/*
 * Finds the smallest definition that holds a byte position, in two ways. One scans the whole list
 * for each question; the other sorts the definitions' bounds once, sweeps over them to record the
 * answer between each two, and then answers by binary search. The second falls back on the scan
 * when the position is the found definition's own name, so both have to agree on ranges and ties.
 */
#include "core/code/innermost_definition.hpp"

#include <algorithm>
#include <set>
#include <utility>

namespace quav::core::code {

namespace {

std::optional<std::size_t> innermost_of(std::span<const Definition> definitions, std::uint64_t position,
                                        DefinitionCategory category) {
    std::optional<std::size_t> best;
    std::uint64_t best_size = 0;
    for (std::size_t i = 0; i < definitions.size(); ++i) {
        const Definition& d = definitions[i];
        // Ranges are half open: start_byte is inside, end_byte is not.
        if (d.category != category || d.start_byte > position || position >= d.end_byte || d.name_byte == position)
            continue;
        const std::uint64_t size = d.end_byte >= d.start_byte ? d.end_byte - d.start_byte : 0;
        // Strictly smaller, so the earliest in the list wins among equal sizes, as in the sweep
        // below.
        if (!best || size < best_size) {
            best = i;
            best_size = size;
        }
    }
    return best;
}

} // namespace

std::optional<std::size_t> innermost_definition_at(std::span<const Definition> definitions, std::uint64_t position,
                                                   FallBack fall_back) {
    // A function wins even over a smaller class inside it; classes are asked only when no function
    // holds the position.
    if (auto function = innermost_of(definitions, position, DefinitionCategory::function_like)) return function;
    if (fall_back == FallBack::to_classes) return innermost_of(definitions, position, DefinitionCategory::class_like);
    return std::nullopt;
}

InnermostDefinitions::InnermostDefinitions(std::span<const Definition> definitions, DefinitionCategory category)
    : definitions_(definitions), category_(category) {
    std::vector<std::size_t> by_start;
    for (std::size_t i = 0; i < definitions.size(); ++i) {
        const Definition& d = definitions[i];
        // Empty and reversed ranges hold no position, and their size would wrap around in the
        // subtraction below.
        if (d.category != category || d.start_byte >= d.end_byte) continue;
        by_start.push_back(i);
        bounds_.push_back(d.start_byte);
        bounds_.push_back(d.end_byte);
    }
    std::ranges::sort(bounds_);
    bounds_.erase(std::unique(bounds_.begin(), bounds_.end()), bounds_.end());
    std::vector<std::size_t> by_end = by_start;
    std::ranges::stable_sort(by_start, {}, [&](std::size_t i) { return definitions[i].start_byte; });
    std::ranges::stable_sort(by_end, {}, [&](std::size_t i) { return definitions[i].end_byte; });
    // The smallest range first, the earliest in the list on equal sizes.
    std::set<std::pair<std::uint64_t, std::size_t>> open;
    std::size_t next_start = 0;
    std::size_t next_end = 0;
    best_.reserve(bounds_.size());
    for (const std::uint64_t bound : bounds_) {
        // Ends go before starts, since a range no longer holds its own end_byte while one starting
        // there does. With [0, 100) and [10, 50), the bounds 0, 10, 50, 100 record the first, the
        // second, the first and nothing.
        for (; next_end < by_end.size() && definitions[by_end[next_end]].end_byte == bound; ++next_end) {
            const Definition& d = definitions[by_end[next_end]];
            open.erase({d.end_byte - d.start_byte, by_end[next_end]});
        }
        for (; next_start < by_start.size() && definitions[by_start[next_start]].start_byte == bound; ++next_start) {
            const Definition& d = definitions[by_start[next_start]];
            open.emplace(d.end_byte - d.start_byte, by_start[next_start]);
        }
        best_.push_back(open.empty() ? std::nullopt : std::optional(open.begin()->second));
    }
}

std::optional<std::size_t> InnermostDefinitions::at(std::uint64_t position) const {
    // The first bound past the position, so the one before it opens the stretch that holds it:
    // with bounds 0, 10, 50, 100, position 60 finds 100 and reads the entry of 50.
    const auto after = std::ranges::upper_bound(bounds_, position);
    if (after == bounds_.begin()) return std::nullopt;
    const auto best = best_[static_cast<std::size_t>(after - bounds_.begin()) - 1];
    // A definition's own name is not inside it: the next smaller one may hold the position.
    if (best && definitions_[*best].name_byte == position) return innermost_of(definitions_, position, category_);
    return best;
}

} // namespace quav::core::code
