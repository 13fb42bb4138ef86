// Guessing an element kind from the texts of a diagram shape drawn in another tool: its style
// (or shape name) first, then its label, against 28 keyword rules; a shape that matches none
// becomes a software system. Used for imported shapes that carry no kind of their own.
#pragma once

#include "core/vocabulary/element_kind.hpp"

#include <string_view>

namespace quav::core::merge {

// Keywords of four or more characters match anywhere in the lower-cased text; shorter ones
// only as a whole word between characters that are neither letters nor digits.
[[nodiscard]] vocabulary::ElementKind guess_element_kind(std::string_view style, std::string_view label);

} // namespace quav::core::merge
