// The two ways connector readers take a text out of a parsed reply: a member's string, and any
// value as text. Replies are read leniently: a missing member or one of another JSON type is
// the empty text, never an error, so one odd item does not end a whole listing.
#pragma once

#include "base/json/json_texts.hpp"
#include "base/json/value.hpp"

#include <string>
#include <string_view>

namespace quav::core::connectors {

// The member under `key`; null when `value` is not an object or lacks the key.
[[nodiscard]] const base::json::Value& json_member(const base::json::Value& value, std::string_view key);

// The value when it is an array; an empty array for anything else.
[[nodiscard]] const base::json::Value& json_array_or_empty(const base::json::Value& value);

// The member's string, or the empty text; null as the empty text, a string as itself, anything
// else as its compact JSON text: the base library's readers, named here for the connectors.
using base::json::json_text_or_empty;
using base::json::json_value_text;

} // namespace quav::core::connectors
