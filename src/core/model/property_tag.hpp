// Properties shown as tags: a key "tag.{name}" stands for the tag "{name}={value}", or "{name}"
// when the value is empty. The data documentation export lists them with an asset's tags.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quav::core::model {

// The tag a property stands for, or none when the key does not begin with "tag.".
[[nodiscard]] std::optional<std::string> property_tag(std::string_view key, std::string_view value);

} // namespace quav::core::model
