// Trimming texts that arrive in edits: names, descriptions, tags and properties lose the white
// space (Unicode White_Space) at both ends where an edit says so. Ids are never trimmed.
#pragma once

#include "base/unicode_text.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace quav::core::edit {

using base::trim_white_space;

// The trimmed text, or none when nothing is left.
[[nodiscard]] std::optional<std::string> trimmed_or_none(std::string_view text);

// True when nothing but white space is in `text`.
[[nodiscard]] bool is_blank(std::string_view text);

} // namespace quav::core::edit
