// What the walk reads straight off a definition's syntax node: the base types of a class and
// the documentation of any definition (its tag's docs, a docstring, or the comments above it).
#pragma once

#include "core/code/language.hpp"

#include <tree_sitter/api.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quav::core::code {

[[nodiscard]] std::vector<std::string> base_type_names(TSNode class_node, Language language, std::string_view source);
// ancestors: the nodes above definition_node, its parent last (ancestors_of).
[[nodiscard]] std::string definition_documentation(TSNode definition_node, std::span<const TSNode> ancestors,
                                                   const std::optional<std::string>& tag_documentation,
                                                   std::string_view source);
// The cleaned, non-empty lines of a comment ("/**", "///", "//", "/*", "*/", "*", "#" dropped).
[[nodiscard]] std::vector<std::string_view> comment_doc_lines(std::string_view text);
[[nodiscard]] std::string docstring_text(std::string_view literal);

} // namespace quav::core::code
