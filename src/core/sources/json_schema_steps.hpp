// Small readers of JSON Schema lists that the message-schema and API-description readers share:
// the text items of an array, and the type names of a `type` array. Both borrow their texts from
// the document, which must outlive the lists.
#pragma once

#include "base/json/value.hpp"

#include <string_view>
#include <vector>

namespace quav::core::sources {

// The text items of `array` in order, other items skipped; nothing for an absent array or a
// value that is no array.
[[nodiscard]] std::vector<std::string_view> collect_json_strs(const base::json::Value* array);

// The text items of a `type` array other than "null", in order.
[[nodiscard]] std::vector<std::string_view> json_schema_type_names(const base::json::Value& items);

} // namespace quav::core::sources
