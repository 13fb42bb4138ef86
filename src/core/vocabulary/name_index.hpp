// Compile-time support for the vocabulary tables: each vocabulary keeps one constant table of
// rows, and the arrays its functions hand out (names, descriptors, values) are projected from
// that table at compile time, so the table stays the single source of order and names.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>

namespace quav::core::vocabulary::detail {

// One column of a table as its own array.
template <std::size_t N, class Row, class F>
constexpr auto project(const std::array<Row, N>& rows, F f) {
    std::array<std::remove_cvref_t<decltype(f(rows[0]))>, N> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = f(rows[i]);
    return out;
}

// True when every row's enum value equals its position, which is what lets a value index the
// table directly.
template <std::size_t N, class Row, class F>
constexpr bool indexed_in_order(const std::array<Row, N>& rows, F value_of) {
    for (std::size_t i = 0; i < N; ++i) {
        if (static_cast<std::size_t>(value_of(rows[i])) != i) return false;
    }
    return true;
}

// Name to index, sorted once at compile time: a look-up is a binary search and allocates nothing.
template <std::size_t N>
class NameIndex {
public:
    constexpr explicit NameIndex(const std::array<std::string_view, N>& names) {
        for (std::size_t i = 0; i < N; ++i) entries_[i] = Entry{names[i], i};
        std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    }

    [[nodiscard]] constexpr std::optional<std::size_t> find(std::string_view name) const {
        const auto* it = std::lower_bound(entries_.begin(), entries_.end(), name,
                                          [](const Entry& e, std::string_view n) { return e.name < n; });
        if (it == entries_.end() || it->name != name) return std::nullopt;
        return it->index;
    }

    // A repeated name would make one value unreachable by name.
    [[nodiscard]] constexpr bool names_unique() const {
        for (std::size_t i = 1; i < N; ++i) {
            if (entries_[i - 1].name == entries_[i].name) return false;
        }
        return true;
    }

private:
    struct Entry {
        std::string_view name;
        std::size_t index = 0;
    };
    std::array<Entry, N> entries_{};
};

} // namespace quav::core::vocabulary::detail
