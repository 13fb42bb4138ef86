// The colour a box was given of its own in the inspector ("style.color"), in the form the
// diagram files write colours, so an export keeps what the canvas shows.
#pragma once

#include "core/model/element.hpp"

#include <optional>
#include <string>

namespace quav::core::model {

// "#rrggbb" in lower case: a colour written that way as it stands, a theme colour's name (blue,
// teal, ...) as its palette value. None when the box follows its kind or the value is neither.
[[nodiscard]] std::optional<std::string> own_colour(const Element& element);

} // namespace quav::core::model
