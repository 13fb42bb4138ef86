// How the connectors read members and texts out of a JSON answer. Answers are read leniently: a member
// that is missing or of another type is the empty text, never an error.
#pragma once

#include "base/json/value.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace quav::base::json {

// The member under `key` when `value` is an object and that member is a string; else "".
[[nodiscard]] std::string json_text_or_empty(const Value& value, std::string_view key);

// The member under `key` when `value` is an object that has it; else a null value.
[[nodiscard]] const Value& member_or_null(const Value& value, std::string_view key);

// The member under `key` when it is an array; else an empty array.
[[nodiscard]] const Value& array_member_or_empty(const Value& value, std::string_view key);

// null as "", a string as its text, anything else as its compact JSON text ("5", "true",
// "{\"a\":1}").
[[nodiscard]] std::string json_value_text(const Value& value);

// A whole number that fits a signed 64-bit integer, in decimal ("-3", "4" for 4.0); none for a
// fraction, a larger number or anything that is no number.
[[nodiscard]] std::optional<std::string> json_whole_number_text(const Value& value);

} // namespace quav::base::json
