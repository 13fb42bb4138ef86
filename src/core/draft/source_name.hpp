// How an import source's name reads in a sentence or a draft's name ("powerbi" reads
// "Power BI"), for the review drafts that re-syncs go into.
#pragma once

#include <string>
#include <string_view>

namespace quav::core::draft {

// The display text of an import source name: the known sources by their product names, any
// other name with its first character in upper case. Names match exactly.
[[nodiscard]] std::string source_display_name(std::string_view source);

} // namespace quav::core::draft
