// Turns the parsed files of one scan into what the merge takes: linking by names alone (imports,
// base classes, owners of methods declared outside their type, calls and variable uses), then
// packages, modules and definitions as elements, the links as counted relationships with the
// calls between files summed up, and one code-map view.
#pragma once

#include "core/code/code_index.hpp"
#include "core/code/code_index_maps.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace quav::core::code {

// The class a class name used in `file` stands for: looked for in the file, then in the files it
// imports, then (same-directory languages) in its directory, then everywhere; the first stage that
// finds anything decides, and two or more there give none.
[[nodiscard]] std::optional<DefinitionKey> resolve_class(const CodeIndex& index, std::string_view name,
                                                         std::uint64_t file);

// Sets files, classes, functions, variables, calls, unresolved_calls and imports of `stats`;
// reads its languages for the package's technology. Never fails. It takes the files so that it
// can let go of each part as soon as linking is done with it.
[[nodiscard]] merge::ImportResult build_code_model(std::string_view name, std::vector<FileIndex> files,
                                                   CodeScanStats& stats);

} // namespace quav::core::code
