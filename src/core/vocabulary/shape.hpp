// The nine outlines an element can be drawn with. Every element kind names one; the pages draw
// it and the exports pick their nearest native shape from it. Shapes are only ever written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace quav::core::vocabulary {

// Declared order is the written order; `person` and `component` are also element kind names,
// but the two vocabularies never mix.
enum class Shape : std::uint8_t { box, rounded, person, cylinder, pipe, hexagon, document, pill, component };

inline constexpr std::size_t kShapeCount = 9;

[[nodiscard]] std::span<const std::string_view> json_variant_names(const Shape*);
[[nodiscard]] std::string_view name(Shape shape);
[[nodiscard]] std::span<const Shape> all_shapes();

} // namespace quav::core::vocabulary
