// The property keys that carry this system's own kinds through a foreign diagram format and back.
// Documents store these texts, so each is part of the file format; they are named beside
// property_keys.hpp so that a key is spelt once.
#pragma once

#include <string_view>

namespace quav::core::model {

inline constexpr std::string_view kQuavKind = "quavKind";
inline constexpr std::string_view kQuavRel = "quavRel";
// A relationship's own tags as a diagram file gives them, joined with ","; the model's records
// keep tags on elements only.
inline constexpr std::string_view kRelationshipTags = "tags";

} // namespace quav::core::model
