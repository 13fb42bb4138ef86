// Trimming texts that arrive in edits: names, descriptions, tags and properties lose the white
// space (Unicode White_Space) at both ends where an edit says so. Ids are never trimmed.
#pragma once

#include "base/unicode_text.hpp"
#include "core/model/column.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::edit {

using base::trim_white_space;

// The trimmed text, or none when nothing is left.
[[nodiscard]] std::optional<std::string> trimmed_or_none(std::string_view text);

// True when nothing but white space is in `text`.
[[nodiscard]] bool is_blank(std::string_view text);

// An element patch's tags, each trimmed, the empty ones dropped; its columns without those whose
// name is blank (the others as given).
[[nodiscard]] std::vector<std::string> clean_patch_tags(const std::vector<std::string>& tags);
[[nodiscard]] std::vector<model::Column> clean_patch_columns(std::vector<model::Column> columns);

} // namespace quav::core::edit
