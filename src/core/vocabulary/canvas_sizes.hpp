// The sizes the canvas draws element boxes at, which automatic layout must reserve too, so that
// a laid-out view leaves room for the cards the pages draw. The pages learn them from the
// catalogue; the layout takes them from here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quav::core::vocabulary {

// A plain box.
inline constexpr double kNodeWidth = 200.0;
inline constexpr double kNodeHeight = 84.0;
// A card that lists the element's fields.
inline constexpr double kFieldWidth = 260.0;
inline constexpr double kFieldHeaderHeight = 46.0;
inline constexpr double kFieldRowHeight = 20.0;
inline constexpr double kFieldFooterHeight = 24.0;
inline constexpr std::uint64_t kFieldMaxRows = 14;

// Rows a card shows for `field_count` fields: all of them up to the maximum, beyond it the
// maximum and one more row standing for the rest.
[[nodiscard]] constexpr std::uint64_t card_rows(std::size_t field_count) {
    return field_count <= kFieldMaxRows ? field_count : kFieldMaxRows + 1;
}

[[nodiscard]] constexpr double card_height(std::size_t field_count) {
    return kFieldHeaderHeight + static_cast<double>(card_rows(field_count)) * kFieldRowHeight + kFieldFooterHeight;
}

} // namespace quav::core::vocabulary
