// Reading the members of a service's JSON answer the lenient way every scheduler reader wants:
// a member that is missing or of another type counts as empty.
#pragma once

#include "base/json/value.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quav::app::connectors {

// The member when it is an array, else an empty array.
[[nodiscard]] const base::json::Value& array_member(const base::json::Value& value, std::string_view key);

// The value at a JSON pointer ("/data/items"), or null.
[[nodiscard]] const base::json::Value& at_pointer(const base::json::Value& value, std::string_view pointer);

// The first `count` characters (not bytes) of a text.
[[nodiscard]] std::string first_chars(std::string_view text, std::size_t count);

// A number of seconds as whole seconds, cut toward zero: none for a non-number, 0 for
// not-a-number, the largest value for anything beyond it.
[[nodiscard]] std::optional<std::int64_t> whole_seconds(const base::json::Value& value);

// ASCII letters, digits and the given extra characters only, and not empty.
[[nodiscard]] bool only_safe_chars(std::string_view text, std::string_view extra);

} // namespace quav::app::connectors
