// The names a function binds itself (parameters and local declarations), which hide shared
// variables of the same name inside it.
#pragma once

#include "core/code/language.hpp"

#include <tree_sitter/api.h>

#include <set>
#include <string>
#include <string_view>

namespace quav::core::code {

using LocalNames = std::set<std::string, std::less<>>;

// What one node of a function's subtree binds (is_own_node: the function's own node), children
// being a cursor whose memory is reused. The walk applies it to every node of the
// subtree but what lies under a nested scope below the function's own children.
void add_node_locals(TSNode node, bool is_own_node, Language language, std::string_view source,
                     TSTreeCursor& children, LocalNames& names);
// Whether add_node_locals can add a name for a node of this kind that is not the function's own.
[[nodiscard]] bool may_bind_locals(std::string_view kind, Language language);
// A function or class below a function's own children, whose names are not the function's.
[[nodiscard]] bool is_nested_local_scope(std::string_view kind);
// Adds the identifiers a declaration or parameter node binds (its own level and three below).
void declared_names(TSNode node, std::string_view source, LocalNames& names);

} // namespace quav::core::code
