// The eight named colours that domains are painted with. Domains name a token rather than a
// colour so that a theme could swap the colours without touching the domain table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace quav::core::vocabulary {

enum class PaletteToken : std::uint8_t { amber, blue, purple, teal, green, gray, coral, indigo };

inline constexpr std::size_t kPaletteTokenCount = 8;

[[nodiscard]] std::span<const std::string_view> json_variant_names(const PaletteToken*);
[[nodiscard]] std::string_view name(PaletteToken token);
// "#rrggbb", lower-case hex digits.
[[nodiscard]] std::string_view hex_color(PaletteToken token);
[[nodiscard]] std::span<const PaletteToken> all_palette_tokens();

} // namespace quav::core::vocabulary
