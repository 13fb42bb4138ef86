// A set of element kinds as one 64-bit mask: the kind tables of the validation rules test
// membership once per element or line, so the test should cost no search.
#pragma once

#include "core/vocabulary/element_kind.hpp"

#include <cstdint>
#include <initializer_list>
#include <span>

namespace quav::core::validate {

class KindSet {
public:
    static_assert(vocabulary::kElementKindCount <= 64, "a kind set holds at most 64 kinds");

    constexpr KindSet() = default;
    constexpr KindSet(std::initializer_list<vocabulary::ElementKind> kinds) {
        for (auto kind : kinds) insert(kind);
    }
    explicit KindSet(std::span<const vocabulary::ElementKind> kinds) {
        for (auto kind : kinds) insert(kind);
    }

    constexpr void insert(vocabulary::ElementKind kind) { bits_ |= bit(kind); }
    [[nodiscard]] constexpr bool contains(vocabulary::ElementKind kind) const { return (bits_ & bit(kind)) != 0; }
    [[nodiscard]] constexpr bool empty() const { return bits_ == 0; }

    friend constexpr KindSet operator|(KindSet a, KindSet b) {
        KindSet out;
        out.bits_ = a.bits_ | b.bits_;
        return out;
    }

private:
    static constexpr std::uint64_t bit(vocabulary::ElementKind kind) {
        return std::uint64_t{1} << static_cast<unsigned>(kind);
    }
    std::uint64_t bits_ = 0;
};

} // namespace quav::core::validate
