// The two directions automatic layout arranges a view in when the view's own settings name none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace quav::core::vocabulary {

enum class Direction : std::uint8_t { top_down, left_right };

inline constexpr std::size_t kDirectionCount = 2;

[[nodiscard]] std::span<const std::string_view> json_variant_names(const Direction*);
[[nodiscard]] std::string_view name(Direction direction);

} // namespace quav::core::vocabulary
