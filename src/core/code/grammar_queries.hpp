// The query texts of each language, as constant data in language order: the base tags texts
// (the grammars' own tags queries), our extra tag patterns for grammars whose base text is
// missing or lacks calls, the locals query (Ruby, so bare local variables are not taken for
// calls), and the variable patterns that find module variables and class fields.
#pragma once

#include "core/code/language.hpp"

#include <span>
#include <string_view>

namespace quav::core::code {

[[nodiscard]] std::span<const std::string_view> tags_query_for(Language language);
[[nodiscard]] std::span<const std::string_view> extra_tag_patterns(Language language);
[[nodiscard]] std::string_view locals_query_for(Language language);
[[nodiscard]] std::span<const std::string_view> variable_patterns(Language language);

} // namespace quav::core::code
