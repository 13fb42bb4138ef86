/*
 * Turns an element's style.color property into a hex colour, trying the written hex form first and
 * the palette names second.
 */
#include "core/model/own_colour.hpp"

#include "base/unicode_text.hpp"
#include "core/model/property_keys.hpp"
#include "core/vocabulary/palette.hpp"

#include <algorithm>

namespace quav::core::model {

namespace {

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

} // namespace

std::optional<std::string> own_colour(const Element& element) {
    const auto found = element.properties.find(kStyleColor);
    if (found == element.properties.end()) return std::nullopt;
    const std::string& value = found->second;
    // "#A1B2C3" passes and comes back as "#a1b2c3"; the short form "#abc" fails the length test
    // and goes on to the names.
    if (value.size() == 7 && value.front() == '#' && std::all_of(value.begin() + 1, value.end(), is_hex_digit)) {
        return base::ascii_lower(value);
    }
    for (const vocabulary::PaletteToken token : vocabulary::all_palette_tokens()) {
        // Names must match exactly, including their case.
        if (vocabulary::name(token) == value) return std::string(vocabulary::hex_color(token));
    }
    return std::nullopt;
}

} // namespace quav::core::model
