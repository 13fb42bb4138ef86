/*
 * Answers palette look-ups from one constant table, kRows, in which a row's position equals the
 * enum value. Arrays of names and tokens are projected from it at compile time, so the functions
 * only index or hand out static storage and never allocate. The static_asserts turn a misplaced
 * row, a malformed colour or a repeated name into a build error.
 */
#include "core/vocabulary/palette.hpp"

#include "core/vocabulary/name_index.hpp"

#include <array>

namespace quav::core::vocabulary {
namespace {

struct PaletteRow {
    PaletteToken token;
    std::string_view name;
    std::string_view hex;
};

constexpr std::array<PaletteRow, kPaletteTokenCount> kRows{{
    {PaletteToken::amber, "amber", "#d97706"},
    {PaletteToken::blue, "blue", "#2563eb"},
    {PaletteToken::purple, "purple", "#7c3aed"},
    {PaletteToken::teal, "teal", "#0d9488"},
    {PaletteToken::green, "green", "#059669"},
    {PaletteToken::gray, "gray", "#6b7280"},
    {PaletteToken::coral, "coral", "#dc2626"},
    {PaletteToken::indigo, "indigo", "#4f46e5"},
}};

// A row left out at the end would be value-initialised to token 0, so position 7 would hold amber
// and fail here.
static_assert(detail::indexed_in_order(kRows, [](const PaletteRow& r) { return r.token; }),
              "palette rows must follow the enum's order");

constexpr bool well_formed_hex(std::string_view hex) {
    if (hex.size() != 7 || hex[0] != '#') return false;
    for (char c : hex.substr(1)) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}
static_assert(
    [] {
        for (const auto& row : kRows) {
            if (!well_formed_hex(row.hex)) return false;
        }
        return true;
    }(),
    "palette colours are '#' and six lower-case hex digits");

constexpr auto kNames = detail::project(kRows, [](const PaletteRow& r) { return r.name; });
constexpr auto kTokens = detail::project(kRows, [](const PaletteRow& r) { return r.token; });
static_assert(detail::NameIndex(kNames).names_unique(), "palette token names must be unique");

} // namespace

std::span<const std::string_view> json_variant_names(const PaletteToken*) { return kNames; }

// The token must be a declared one: its value indexes the array with no range check.
std::string_view name(PaletteToken token) { return kNames[static_cast<std::size_t>(token)]; }

std::string_view hex_color(PaletteToken token) { return kRows[static_cast<std::size_t>(token)].hex; }

std::span<const PaletteToken> all_palette_tokens() { return kTokens; }

} // namespace quav::core::vocabulary
