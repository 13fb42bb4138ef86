// The class that encloses a definition, and the members of a class found over its ancestors
// breadth first: how calls through "self"/"this" and implicit-receiver calls are resolved.
#pragma once

#include "core/code/code_index_maps.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace quav::core::code {

// The owner map's class for the definition itself, else its first class-like ancestor.
[[nodiscard]] std::optional<DefinitionKey> enclosing_class(const CodeIndex& index, DefinitionKey definition);

// Members named `name` of category `kind` in the first class of the ancestry (the class, then
// its bases breadth first, stopping once 12 or more are listed) that has any.
[[nodiscard]] std::vector<DefinitionKey> find_members(const CodeIndex& index, DefinitionKey class_key,
                                                      std::string_view name, DefinitionCategory kind);

} // namespace quav::core::code
