// The property keys that carry this system's own kinds through a foreign diagram format and back.
// Documents store these texts, so each is part of the file format; they are named beside
// property_keys.hpp so that a key is spelt once.
#pragma once

#include <string_view>

namespace quav::core::model {

inline constexpr std::string_view kQuavKind = "quavKind";
inline constexpr std::string_view kQuavRel = "quavRel";

} // namespace quav::core::model
