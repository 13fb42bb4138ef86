/*
 * Gives each layout direction its JSON name from one table indexed by the enum's value, so the
 * table must keep the enum's order.
 */
#include "core/vocabulary/direction.hpp"

#include <array>

namespace quav::core::vocabulary {
namespace {

constexpr std::array<std::string_view, kDirectionCount> kNames{"top_down", "left_right"};

} // namespace

std::span<const std::string_view> json_variant_names(const Direction*) { return kNames; }

std::string_view name(Direction direction) { return kNames[static_cast<std::size_t>(direction)]; }

} // namespace quav::core::vocabulary
