// The fill and line colours of each element kind in the exported diagram files, so that a view
// looks the same in draw.io and in Visio: "#rrggbb" in lower case, as draw.io writes colours
// (the Visio writer upper-cases them).
#pragma once

#include "core/vocabulary/element_kind.hpp"

#include <string_view>

namespace quav::core::interchange {

struct Colours {
    std::string_view fill;
    std::string_view stroke;
};

[[nodiscard]] Colours kind_colours(vocabulary::ElementKind kind);

} // namespace quav::core::interchange
