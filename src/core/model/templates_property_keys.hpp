// The property keys a template writes on the elements it adds.
// Documents store these texts, so each is part of the file format; they are named beside
// property_keys.hpp so that a key is spelt once.
#pragma once

#include <string_view>

namespace quav::core::model {

inline constexpr std::string_view kSchema = "schema";

inline constexpr std::string_view kTemplateColor = "template.color";

} // namespace quav::core::model
