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

[[nodiscard]] LocalNames collect_local_names(TSNode definition_node, Language language, std::string_view source);
// Adds the identifiers a declaration or parameter node binds (its own level and three below).
void declared_names(TSNode node, std::string_view source, LocalNames& names);

} // namespace quav::core::code
