// Turning a free text that names or describes a box on a drawing (a title, a body line, a
// product or brand name) into an element kind, for the places that create elements from
// drawings that carry no kind of their own: template instantiation and the Mermaid reader.
//
// A fixed table of keyword families, tested in order; the first keyword found as a plain
// substring of the lower-cased text, padded with one blank on each side, decides. A blank at
// either end of a keyword is its word-boundary marker, and only the blank counts as one.
#pragma once

#include "core/vocabulary/element_kind.hpp"

#include <string_view>

namespace quav::core::vocabulary {

// Never fails: a text that matches no keyword is an `application`.
[[nodiscard]] ElementKind classify_technology(std::string_view text);

} // namespace quav::core::vocabulary
